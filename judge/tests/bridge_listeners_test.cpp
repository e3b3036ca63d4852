// The bridge's listeners and helpers on their own: what a full report records, how the
// start reads the network texts, and the bounded copies into the caller's buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "judge/bridge_state.h"

namespace judge {
namespace {

// Calls the bridge's listeners and text helpers directly, with hand-built reports and texts, so no
// engine or search thread is started. The listeners write into the process-wide bridge state and
// the tests read the result back from it, which is why a test first resets the fields it is about
// to check. Each report built here carries the same line of moves, so an empty pv afterwards shows
// that the report was dropped.
kelno::InfoFull report(int depth, const char* bound, std::uint8_t kind, int value, bool win = false) {
    kelno::InfoFull r{};
    r.depth = depth;
    r.score.kind = kind;
    r.score.value = value;
    r.score.tablebase_win = win;
    r.bound = bound;
    r.pv = "e2e4 e7e5";
    return r;
}

class FullInfoTest : public ::testing::Test {
  protected:
    // The guard ends with this method: the listener called in the test body takes the same
    // non-recursive mutex.
    void SetUp() override {
        JudgeBridgeState& s = bridge_state();
        std::lock_guard<std::mutex> hold(s.lock);
        s.depth = s.score_cp = s.mate_moves = 0;
        s.pv.clear();
    }
    JudgeBridgeState& s = bridge_state();
};

// A bound is dropped only above depth 1. The first iteration's bound counts because a judgement
// acts on its stop flag only once a depth of at least 1 is recorded.
TEST_F(FullInfoTest, BoundsOfDeeperIterationsAreNotRecorded) {
    kl_on_full_info(report(7, "lowerbound", kelno::ReportedScore::centipawns, 50));
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(s.pv, "");
    kl_on_full_info(report(1, "upperbound", kelno::ReportedScore::centipawns, 50));
    EXPECT_EQ(s.depth, 1);
    EXPECT_EQ(s.pv, "e2e4 e7e5");
    EXPECT_EQ(s.score_cp, 50);
    kl_on_full_info(report(8, "", kelno::ReportedScore::centipawns, 12));
    EXPECT_EQ(s.depth, 8);
    EXPECT_EQ(s.score_cp, 12);
}

// Mate values count plies and are turned into moves: 3 gives (3 + 1) / 2 = 2, while -3 / 2
// truncates towards zero to -1. Tablebase values are offset from 20000: a win at 10 gives 19990, a
// loss at -10 gives -20000 + 10 = -19990.
TEST_F(FullInfoTest, ScoresByKind) {
    struct Case {
        std::uint8_t kind;
        int value;
        bool win;
        int cp;
        int mate;
    };
    const Case cases[] = {
        {kelno::ReportedScore::mate, 1, false, 0, 1},
        {kelno::ReportedScore::mate, 2, false, 0, 1},
        {kelno::ReportedScore::mate, 3, false, 0, 2},
        {kelno::ReportedScore::mate, -2, false, 0, -1},
        {kelno::ReportedScore::mate, -3, false, 0, -1},
        {kelno::ReportedScore::mate, -4, false, 0, -2},
        {kelno::ReportedScore::mate, 0, false, 0, 0},
        {kelno::ReportedScore::tablebase, 10, true, 19990, 0},
        {kelno::ReportedScore::tablebase, -10, false, -19990, 0},
        {kelno::ReportedScore::centipawns, -35, false, -35, 0},
    };
    for (const Case& c : cases) {
        kl_on_full_info(report(5, "", c.kind, c.value, c.win));
        // The cast prints the kind as a number; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(s.score_cp, c.cp) << int(c.kind) << " " << c.value;
        EXPECT_EQ(s.mate_moves, c.mate) << int(c.kind) << " " << c.value;
    }
    kl_on_full_info(report(5, "", kelno::ReportedScore::mate, 3));
    kl_on_full_info(report(6, "", kelno::ReportedScore::centipawns, -35));  // clears the mate
    EXPECT_EQ(s.mate_moves, 0);
    EXPECT_EQ(s.score_cp, -35);
}

TEST(BestMoveListener, StoresAnyTextAndSignals) {
    JudgeBridgeState& s = bridge_state();
    {
        // Released before the listener runs, which locks the same mutex.
        std::lock_guard<std::mutex> hold(s.lock);
        s.done = false;
    }
    kl_on_best_move("(none)", "");
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.best_move, "(none)");
}

TEST(NetworkMessages, OnlyErrorLinesMeanFailure) {
    EXPECT_FALSE(network_messages_report_failure(""));
    EXPECT_FALSE(
        network_messages_report_failure("NNUE evaluation using /home/me/ERRORS/not "
                                        "loaded/nn-5e0a6b3f41c7.nnue (125MiB, (102384, 1024, 15, 32, 1))\n"
                                        "Network replica 1: Shared memory.\n"));
    EXPECT_TRUE(network_messages_report_failure(
        "ERROR: Network evaluation parameters compatible with the engine must be available.\n"
        "ERROR: The network file x/nn-5e0a6b3f41c7.nnue was not loaded successfully.\n"));
    // The match is made at the start of every line, not just of the whole text.
    EXPECT_TRUE(network_messages_report_failure("NNUE evaluation using a\nERROR: b\n"));
}

TEST(CopyBounded, CutsLikeABoundedPrint) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    copy_bounded("abcdefghijklmnop", buffer, 10);
    EXPECT_STREQ(buffer, "abcdefghi");
    std::memset(buffer, 'x', sizeof buffer);
    // Room for one byte leaves only the terminating zero.
    copy_bounded("abc", buffer, 1);
    EXPECT_STREQ(buffer, "");
    std::memset(buffer, 'x', sizeof buffer);
    copy_bounded("abc", buffer, 0);
    EXPECT_EQ(buffer[0], 'x');
    // A negative room must be refused before room - 1 is cast to an unsigned size, where -5 would
    // become a huge limit.
    copy_bounded("abc", buffer, -4);
    EXPECT_EQ(buffer[0], 'x');
    copy_bounded("abc", nullptr, 8);  // no buffer, no copy
    copy_bounded("abc", buffer, 4);
    EXPECT_STREQ(buffer, "abc");
}

}  // namespace
}  // namespace judge
