// The statistics updates the search runs when a node ends.
#include <gtest/gtest.h>

#include <vector>

#include "kelno/search/bench/search_session.h"
#include "kelno/search/searcher.h"
#include "test_support.h"

namespace kelno {
namespace {

using test::Game;
using test::sq;

// A stack of entries around a node, as the iterative deepening builds it.
class StatsFixture : public ::testing::Test {
  protected:
    StatsFixture() : searcher(session.pool.threads[0]->searcher()) {
        for (auto& e : stack) {
            e = {};
            e.continuation_table = &searcher.continuation_stats[0][0][0][0];
            e.continuation_correction_table = &searcher.continuation_correction[0][0];
        }
        ss = stack + 7;
    }
    // The entry i plies before the node made move m with piece p, selecting its table.
    void played(int back, PackedMove m, Piece p, bool capture = false) {
        SearchStackEntry* e = ss - back;
        e->played_move = m;
        e->continuation_table = &searcher.continuation_stats[e->in_check][capture][p][m.to()];
    }

    SearchSession session;
    Searcher& searcher;
    SearchStackEntry stack[20];
    SearchStackEntry* ss;
};

TEST_F(StatsFixture, ContinuationUpdatesStopAtTwoPliesInCheck) {
    for (int back = 1; back <= 6; ++back)
        played(back, PackedMove(sq("a2"), Square(sq("a3") + back)), white_pawn);
    ss->in_check = true;
    update_continuation_stats(ss, white_knight, sq("f3"), 1000);
    EXPECT_EQ((*(ss - 1)->continuation_table)[white_knight][sq("f3")],
              -529 + (1000 * 1133 / 1024 + 88) - (-529) * (1000 * 1133 / 1024 + 88) / 30000);
    EXPECT_NE((*(ss - 2)->continuation_table)[white_knight][sq("f3")], -529);
    for (int back = 3; back <= 6; ++back)
        EXPECT_EQ((*(ss - back)->continuation_table)[white_knight][sq("f3")], -529);

    // Not in check: a null move two plies back is skipped, the third ply is still updated.
    ss->in_check = false;
    (ss - 2)->played_move = PackedMove::null();
    const StatEntry two_back = (*(ss - 2)->continuation_table)[white_knight][sq("f3")];
    update_continuation_stats(ss, white_knight, sq("f3"), 1000);
    EXPECT_EQ((*(ss - 2)->continuation_table)[white_knight][sq("f3")], two_back);
    EXPECT_NE((*(ss - 3)->continuation_table)[white_knight][sq("f3")], -529);
}

TEST_F(StatsFixture, CaptureAsBestMoveLeavesQuietStatisticsAlone) {
    Game g("4k3/8/8/3p4/4P3/8/8/4K1N1 w - - 0 1");
    const PackedMove capture = g.move("e4d5");
    const PackedMove quiet = g.move("g1f3");
    const PackedMove tried_capture = g.move("e1e2");  // stands for a capture tried in the list
    played(2, PackedMove(sq("e2"), sq("e4")), white_pawn);
    played(1, PackedMove(sq("e7"), sq("d5")), black_pawn);
    (ss - 1)->moves_seen = 1;
    const StatEntry quiet_before = searcher.side_move_stats[white][quiet.raw()];
    update_node_stats(g.pos, ss, searcher, capture, sq("d5"), &quiet, 1, &tried_capture, 1, 5,
                      PackedMove::none(), 3);
    EXPECT_EQ(searcher.side_move_stats[white][quiet.raw()], quiet_before);
    EXPECT_GT(searcher.capture_stats[white_pawn][sq("d5")][pawn], -689);
    EXPECT_LT(searcher.capture_stats[white_king][sq("e2")][no_piece_type], -689);
    // The previous move (a quiet one) is penalised in the reply tables of the moves before
    // it: moves_seen 1, no probe hit, no capture.
    EXPECT_LT((*(ss - 2)->continuation_table)[black_pawn][sq("d5")], -529);
}

TEST_F(StatsFixture, LaterQuietMovesGetSmallerPenalties) {
    // With m = 1,000 the sixth move gets 1,000 x 1 / 6 - 1,000 = -834 and the tenth -500.
    const int m = 1000;
    auto penalty = [&](int k) { return k <= 5 ? -m : ((k - 5) * m) / k - m; };
    EXPECT_EQ(penalty(5), -1000);
    EXPECT_EQ(penalty(6), -834);
    EXPECT_EQ(penalty(10), -500);

    Game g;
    std::vector<PackedMove> quiets;
    for (const char* t : {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3"})
        quiets.push_back(g.move(t));
    const PackedMove best = g.move("g1f3");
    update_node_stats(g.pos, ss, searcher, best, no_square, quiets.data(), int(quiets.size()), nullptr, 0, 3,
                      PackedMove::none(), 8);
    // The fifth and the sixth move differ in their penalty.
    EXPECT_LT(searcher.side_move_stats[white][quiets[4].raw()],
              searcher.side_move_stats[white][quiets[5].raw()]);
    EXPECT_GT(searcher.side_move_stats[white][best.raw()], 68);
}

TEST_F(StatsFixture, PriorMovePenaltyNeedsAllThreeConditions) {
    Game g;
    g.play("e2e4 g8f6");
    const PackedMove best = g.move("b1c3");
    auto penalised = [&](int moves_seen, bool hit, Square previous) {
        for (auto& row : searcher.continuation_stats[0][0])
            for (auto& t : row)
                for (auto& r : t) r.fill(-529);
        played(2, PackedMove(sq("e2"), sq("e4")), white_pawn);
        played(1, PackedMove(sq("g8"), sq("f6")), black_knight);
        (ss - 1)->moves_seen = moves_seen;
        (ss - 1)->table_hit = hit;
        update_node_stats(g.pos, ss, searcher, best, previous, nullptr, 0, nullptr, 0, 4, PackedMove::none(),
                          1);
        return (*(ss - 2)->continuation_table)[black_knight][sq("f6")] < -529;
    };
    EXPECT_TRUE(penalised(1, false, sq("f6")));
    EXPECT_TRUE(penalised(2, true, sq("f6")));
    EXPECT_FALSE(penalised(2, false, sq("f6")));
    EXPECT_FALSE(penalised(1, false, no_square));
    // A previous move that captured is not penalised.
    Game captured("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    captured.play("e4d5");
    const PackedMove reply = captured.move("e8e7");
    for (auto& row : searcher.continuation_stats[0][0])
        for (auto& t : row)
            for (auto& r : t) r.fill(-529);
    played(2, PackedMove(sq("e7"), sq("e6")), black_pawn);
    played(1, PackedMove(sq("e4"), sq("d5")), white_pawn, true);
    (ss - 1)->moves_seen = 1;
    (ss - 1)->table_hit = false;
    update_node_stats(captured.pos, ss, searcher, reply, sq("d5"), nullptr, 0, nullptr, 0, 4,
                      PackedMove::none(), 1);
    EXPECT_EQ((*(ss - 2)->continuation_table)[white_pawn][sq("d5")], -529);
}

TEST_F(StatsFixture, CorrectionSumWithoutAPreviousMove) {
    Game g;
    EXPECT_EQ(eval_correction_sum(searcher, g.pos, ss), 62728);  // all correction entries 0 after a reset
    played(1, PackedMove(sq("g8"), sq("f6")), black_knight);
    g.play("e2e4 g8f6");
    // continuation corrections start at 8: 7,841 x (8 + 8).
    EXPECT_EQ(eval_correction_sum(searcher, g.pos, ss), 7841 * 16);
    update_correction_stats(g.pos, ss, searcher, 256);
    EXPECT_GT(eval_correction_sum(searcher, g.pos, ss), 7841 * 16);
}

}  // namespace
}  // namespace kelno
