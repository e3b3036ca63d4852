// Statistics: the bounded update and the updates the search runs at the end of a node.
#include <gtest/gtest.h>

#include "kelno/search/history.h"

namespace kelno {
namespace {

TEST(BoundedUpdate, WorkedValues) {
    struct Case {
        int entry, bonus, result;
    };
    for (const Case& c : {Case{0, 9000, 8192}, Case{8192, 8192, 8192}, Case{-8192, 8192, 8192},
                          Case{4096, -4096, -2048}, Case{0, -20000, -8192}, Case{100, 0, 100}}) {
        StatEntry e = StatEntry(c.entry);
        bounded_update<8192>(e, c.bonus);
        EXPECT_EQ(e, c.result) << c.entry << " " << c.bonus;
        StatEntry shared = StatEntry(c.entry);
        stat_update(shared, c.bonus);
        EXPECT_EQ(shared, c.result);
    }
    // Without the clamp the caller keeps the bonus in range: 1,000 + 500 - 1,000 x 500 / 1,024.
    StatEntry e = 1000;
    bounded_update<1024, false>(e, 500);
    EXPECT_EQ(e, 1000 + 500 - 1000 * 500 / 1024);
    // An entry within the bound stays within it whatever the bonus.
    for (int start : {-7183, -100, 0, 5000, 7183})
        for (int bonus : {-100000, -7183, -1, 1, 7183, 100000}) {
            StatEntry v = StatEntry(start);
            bounded_update<7183>(v, bonus);
            EXPECT_GE(v, -7183);
            EXPECT_LE(v, 7183);
        }
}

TEST(NodeTables, SizesArePowersOfTwoOfTheThreadCount) {
    EXPECT_EQ(next_power_of_two(0), 1u);
    EXPECT_EQ(next_power_of_two(1), 1u);
    EXPECT_EQ(next_power_of_two(2), 2u);
    EXPECT_EQ(next_power_of_two(3), 4u);
    EXPECT_EQ(next_power_of_two(5), 8u);
    NumaNodeHistoryTables tables(3);
    EXPECT_EQ(tables.correction_slot_count, 4u * 65536);
    EXPECT_EQ(tables.pawn_slot_count, 4u * 8192);
    EXPECT_EQ(tables.correction_mask, 4u * 65536 - 1);
    EXPECT_EQ(
        *reinterpret_cast<const std::uint64_t*>(reinterpret_cast<const char*>(tables.correction_stats) - 8),
        tables.correction_slot_count);
    EXPECT_EQ(tables.pawn_structure_stats[tables.pawn_slot_count - 1][15][63], 0);
}

}  // namespace
}  // namespace kelno
