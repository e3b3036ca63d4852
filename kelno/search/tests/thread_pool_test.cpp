// Search threads and the pool: jobs, idling, several threads, the vote, node binding.
#include <gtest/gtest.h>

#include <atomic>

#include "kelno/search/bench/search_session.h"
#include "test_support.h"

namespace kelno {
namespace {

using test::start_fen;

TEST(Threads, JobsRunOneAfterAnother) {
    SearchSession session(2);
    Thread& t = *session.pool.threads[1];
    t.wait_until_idle();  // idle right after construction
    std::atomic<int> step{0};
    t.run_job([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        step = 1;
    });
    t.run_job([&] { step = step * 10 + 2; });  // waits for the first job
    t.wait_until_idle();
    EXPECT_EQ(step, 12);
}

TEST(Threads, SeveralThreadsSearchAndAgree) {
    SearchSession session(4);
    EXPECT_EQ(session.pool.thread_count(), 4u);
    // A back-rank mate that one thread finds at depth 1: the answer cannot hang on how the
    // threads share their tables, only on the pool searching and reporting at all.
    session.set_position("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    LimitsType limits;
    limits.depth = 8;
    EXPECT_EQ(session.go(limits), "d1d8");
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(session.pool.threads[i]->searcher().numa_thread_index, i);
    EXPECT_TRUE(session.pool.threads_per_numa_node().empty());  // one node: nothing bound
    EXPECT_EQ(session.node_tables.at(0)->pawn_slot_count, 4u * 8192);
}

TEST(Threads, VotePrefersTheFasterWin) {
    SearchSession session(2);
    session.set_position(start_fen);
    LimitsType limits;
    limits.depth = 1;
    session.go(limits);
    Searcher& a = session.pool.threads[0]->searcher();
    Searcher& b = session.pool.threads[1]->searcher();
    a.root_moves[0].score = 31990;
    b.root_moves[0].score = 31995;
    EXPECT_EQ(session.pool.vote_best_thread(), session.pool.threads[1].get());
    // Scores in the normal band and the same first move: thread 0 unless another has a
    // longer PV weight.
    a.root_moves[0].score = b.root_moves[0].score = 20;
    b.root_moves[0].pv = a.root_moves[0].pv;
    a.root_moves[0].pv.resize(1);
    b.root_moves[0].pv.resize(1);
    EXPECT_EQ(session.pool.vote_best_thread(), session.pool.threads[0].get());
    // An unsearched first root move is neither a loss nor eligible by votes.
    b.root_moves[0].score = -value_infinite;
    EXPECT_EQ(session.pool.vote_best_thread(), session.pool.threads[0].get());
}

// A topology of two nodes of eight CPUs, which records where threads were bound.
class TwoNodes final : public NumaTopology {
  public:
    std::size_t node_count() const override { return 2; }
    std::size_t cpu_count(std::size_t) const override { return 8; }
    bool binding_requested() const override { return false; }
    void bind_current_thread(std::size_t node) const override { ++binds[node]; }
    void run_on_node(std::size_t, const std::function<void()>& job) const override {
        std::thread t(job);
        t.join();
    }
    mutable std::atomic<int> binds[2] = {0, 0};
};

TEST(Threads, AutoPolicyBindsFiveThreadsOnTwoNodes) {
    SearchSession session(1);
    TwoNodes topology;
    session.options.lookup_for_change("Threads").assign_text("5");
    session.pool.set(topology,
                     SharedState{session.options, session.pool, session.tt, session.node_tables, nullptr},
                     session.updates);
    EXPECT_EQ(session.pool.bound_nodes, (std::vector<std::size_t>{0, 1, 0, 1, 0}));
    EXPECT_EQ(session.pool.threads_per_numa_node(), (std::vector<std::size_t>{3, 2}));
    EXPECT_EQ(session.node_tables.at(0)->pawn_slot_count, 4u * 8192);
    EXPECT_EQ(session.node_tables.at(1)->pawn_slot_count, 2u * 8192);
    EXPECT_GE(topology.binds[0].load(), 3);
    EXPECT_EQ(session.pool.threads[3]->numa_node(), 1u);

    session.options.lookup_for_change("NumaPolicy").assign_text("none");
    session.pool.set(topology,
                     SharedState{session.options, session.pool, session.tt, session.node_tables, nullptr},
                     session.updates);
    EXPECT_TRUE(session.pool.bound_nodes.empty());
    EXPECT_EQ(session.node_tables.at(0)->pawn_slot_count, 8u * 8192);
    EXPECT_EQ(session.pool.threads[4]->searcher().numa_thread_index, 4u);
}

}  // namespace
}  // namespace kelno
