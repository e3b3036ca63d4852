// The transposition table: store and read-back rules, replacement, ageing, value
// conversion, fill measure and a failed allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kelno/search/transposition_table.h"

namespace kelno {
namespace {

// A pool of no threads: the table clears itself on the calling thread.
struct NoThreads {
    std::size_t thread_count() const { return 0; }
    void run_job_on(std::size_t, std::function<void()>) {}
    void wait_until_idle_at(std::size_t) {}
};

// A pool that runs each job at once, counting them.
struct CountingPool {
    std::size_t count;
    std::vector<std::size_t> ran;
    std::size_t thread_count() const { return count; }
    void run_job_on(std::size_t i, std::function<void()> job) {
        ran.push_back(i);
        job();
    }
    void wait_until_idle_at(std::size_t) {}
};

class TableFixture : public ::testing::Test {
  protected:
    TableFixture() { tt.set_size_mb(1, pool); }
    NoThreads pool;
    TranspositionTable tt;
};

TEST_F(TableFixture, EmptyEntriesAndDepthMinusTwo) {
    const std::uint64_t key = 0x123456789ABCDEF0ull;
    TableProbe probe = tt.find(key);
    EXPECT_FALSE(probe.hit);
    EXPECT_EQ(probe.value, value_none);
    EXPECT_EQ(probe.eval, value_none);
    EXPECT_EQ(probe.depth, -3);
    probe.writer.store(key, 10, false, bound_lower, -2, PackedMove::none(), 20, tt.generation_byte());
    probe = tt.find(key);
    EXPECT_TRUE(probe.hit);
    EXPECT_EQ(probe.depth, -2);
    EXPECT_EQ(probe.writer.entry()->depth_byte, 1);
    EXPECT_EQ(probe.value, 10);
    EXPECT_EQ(probe.eval, 20);
    EXPECT_EQ(probe.bound, bound_lower);
}

TEST_F(TableFixture, MoveKeptOrClearedByKey) {
    const std::uint64_t key = 0xFEDCBA9876543210ull;
    TableWriter w = tt.find(key).writer;
    w.store(key, 0, false, bound_exact, 5, PackedMove(12, 28), 0, 0);
    w.store(key, 0, false, bound_exact, 5, PackedMove::none(), 0, 0);
    EXPECT_EQ(tt.find(key).move, PackedMove(12, 28));
    w.store(key ^ 1, 0, false, bound_exact, 5, PackedMove::none(), 0, 0);  // another key in that entry
    EXPECT_EQ(w.entry()->move, 0);
}

TEST_F(TableFixture, SameKeyOverwriteRule) {
    const std::uint64_t key = 0x1111222233334444ull;
    auto prepare = [&] {
        TableWriter w = tt.find(key).writer;
        w.store(key, 100, false, bound_lower, 10, PackedMove(1, 2), 0,
                tt.generation_byte());  // depth byte 13
        return w;
    };
    TableWriter w = prepare();
    w.store(key, 200, false, bound_lower, 6, PackedMove(3, 4), 0, tt.generation_byte());
    EXPECT_EQ(tt.find(key).value, 100);              // 10 > 6 + 3: kept
    EXPECT_EQ(tt.find(key).move, PackedMove(3, 4));  // but the move is taken
    w = prepare();
    w.store(key, 200, false, bound_lower, 7, PackedMove::none(), 0, tt.generation_byte());
    EXPECT_EQ(tt.find(key).value, 200);  // 10 <= 10
    w = prepare();
    w.store(key, 200, true, bound_lower, 5, PackedMove::none(), 0, tt.generation_byte());
    EXPECT_EQ(tt.find(key).value, 200);  // 10 <= 5 + 3 + 2
    EXPECT_TRUE(tt.find(key).pv);
    w = prepare();
    w.store(key, 300, false, bound_exact, 0, PackedMove::none(), 0, tt.generation_byte());
    EXPECT_EQ(tt.find(key).value, 300);  // exact always
    w = prepare();
    tt.next_generation();
    w.store(key, 400, false, bound_upper, 0, PackedMove::none(), 0, tt.generation_byte());
    EXPECT_EQ(tt.find(key).value, 400);  // an older entry
}

TEST_F(TableFixture, ReplacementAndAgeing) {
    const std::uint64_t key = 0xABCD000000000000ull;
    TableCluster* cluster = tt.cluster_of(key);
    for (int i = 0; i < 3; ++i) {
        cluster->entries[i] = {};
        cluster->entries[i].key_bits = std::uint16_t(100 + i);
        cluster->entries[i].depth_byte = 10;
        cluster->entries[i].gen_bound = tt.generation_byte();
    }
    EXPECT_EQ(tt.find(key).writer.entry(), &cluster->entries[0]);  // all equal: entry 0
    cluster->entries[2].depth_byte = 9;
    EXPECT_EQ(tt.find(key).writer.entry(), &cluster->entries[2]);
    cluster->entries[1].gen_bound = std::uint8_t(tt.generation_byte() - 8);  // one generation older
    EXPECT_EQ(cluster->entries[1].relative_age(tt.generation_byte()), 8);
    EXPECT_EQ(tt.find(key).writer.entry(), &cluster->entries[1]);
    // After 32 searches the generation wraps and an untouched entry has age 0 again.
    const std::uint8_t stored = tt.generation_byte();
    for (int i = 0; i < 32; ++i) tt.next_generation();
    EXPECT_EQ(tt.generation_byte(), stored);
    EXPECT_EQ(cluster->entries[0].relative_age(tt.generation_byte()), 0);
}

TEST(TableValues, ConversionAndMateDowngrade) {
    EXPECT_EQ(value_to_table(31991, 5), 31996);
    EXPECT_EQ(value_to_table(-31991, 5), -31996);
    EXPECT_EQ(value_to_table(100, 5), 100);
    EXPECT_EQ(value_from_table(31991, 3, 99), 31506);  // mate in 9 plies cannot beat the 50-move rule
    EXPECT_EQ(value_from_table(31991, 3, 0), 31988);
    EXPECT_EQ(value_from_table(-31991, 3, 0), -31988);
    EXPECT_EQ(value_from_table(-31991, 3, 95), -31506);
    EXPECT_EQ(value_from_table(31700, 2, 0), 31698);  // tablebase win 53 plies away
    EXPECT_EQ(value_from_table(31700, 2, 60), 31506);
    EXPECT_EQ(value_from_table(value_none, 7, 0), value_none);
    EXPECT_EQ(value_from_table(-50, 7, 0), -50);
}

TEST(TableSize, ClustersSlicesAndFill) {
    CountingPool pool{3, {}};
    TranspositionTable tt;
    EXPECT_EQ(tt.find(42).hit, false);  // no table yet: the probe still works
    const TableResize r = tt.set_size_mb(1, pool);
    EXPECT_EQ(r.megabytes, 1u);
    EXPECT_FALSE(r.failure);
    EXPECT_EQ(tt.cluster_count(), 32768u);
    EXPECT_EQ(pool.ran, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(tt.occupancy_permille(0), 0);
    // Fill entries beyond the first 1,000 clusters: the measure does not see them.
    for (std::uint64_t k = 0; k < 200000; ++k) {
        const std::uint64_t key = k * 0x9E3779B97F4A7C15ull;
        TableCluster* c = tt.cluster_of(key);
        if (c - tt.cluster_of(0) < 1000) continue;
        tt.find(key).writer.store(key, 0, false, bound_exact, 1, PackedMove::none(), 0, tt.generation_byte());
    }
    EXPECT_EQ(tt.occupancy_permille(0), 0);
    tt.find(0).writer.store(0, 0, false, bound_exact, 1, PackedMove::none(), 0, tt.generation_byte());
    EXPECT_EQ(tt.occupancy_permille(0), 0);  // 1 entry of 3,000: 1 / 3 = 0 per mille
}

TEST(TableSize, FailedAllocationKeepsTheTable) {
    NoThreads pool;
    TranspositionTable tt;
    ASSERT_FALSE(tt.set_size_mb(2, pool).failure);
    const TableResize r = tt.set_size_mb(std::size_t(1) << 40, pool);  // a megabyte count no system has
    ASSERT_TRUE(r.failure);
    EXPECT_NE(r.failure->find("Failed to allocate 1099511627776MB for transposition table."),
              std::string::npos);
    EXPECT_EQ(r.megabytes, 2u);
    EXPECT_EQ(tt.size_mb(), 2u);
    EXPECT_EQ(tt.cluster_count(), 2u * 32768);
    // Without a previous table a smaller one is taken instead.
    TranspositionTable fresh;
    const TableResize f = fresh.set_size_mb(std::size_t(1) << 40, pool);
    ASSERT_TRUE(f.failure);
    EXPECT_GT(fresh.size_mb(), 0u);
    EXPECT_LT(fresh.size_mb(), std::size_t(1) << 40);
    EXPECT_EQ(f.megabytes, fresh.size_mb());
}

}  // namespace
}  // namespace kelno
