// The move picker: stage order, scores, the table move and the skip flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <memory>

#include "kelno/search/move_orderer.h"
#include "kelno/search/movegen.h"
#include "test_support.h"

namespace kelno {
namespace {

using test::Game;
using test::sq;

// The statistics an orderer reads, owned by the test; quiet statistics at zero.
struct OrderingTables {
    SideMoveStats side_move_stats{};
    EarlyPlyStats early_ply_stats{};
    CaptureStats capture_stats{};
    ContinuationStats continuation_stats{};
};

class OrdererFixture : public ::testing::Test {
  protected:
    OrdererFixture() : tables(std::make_unique<OrderingTables>()), s(*tables), node_tables(1) {
        for (auto& c : continuation) c = &s.continuation_stats[0][0][0][0];
    }
    MoveOrderer main_form(const Position& pos, PackedMove tt, int depth, int ply = 10) {
        return MoveOrderer(pos, tt, depth, s.side_move_stats, s.early_ply_stats, s.capture_stats,
                           continuation, node_tables, ply);
    }
    static std::vector<std::string> drain(MoveOrderer& mo, bool chess960 = false) {
        std::vector<std::string> out;
        while (const PackedMove m = mo.next_move()) out.push_back(move_to_uci_text(m, chess960));
        EXPECT_EQ(mo.next_move(), PackedMove::none());  // and on every later call
        return out;
    }
    std::unique_ptr<OrderingTables> tables;
    OrderingTables& s;
    NumaNodeHistoryTables node_tables;
    const PieceSquareStats* continuation[6];
};

TEST_F(OrdererFixture, TableMoveFirstAndNeverAgain) {
    Game g;
    const PackedMove tt = g.move("g1f3");
    MoveOrderer mo = main_form(g.pos, tt, 5);
    EXPECT_EQ(mo.stage(), OrderingStage::main_tt_move);
    const auto moves = drain(mo);
    ASSERT_EQ(moves.size(), 20u);
    EXPECT_EQ(moves[0], "g1f3");
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "g1f3"), 1);

    // A table move that cannot be played: the orderer starts at the generation stage.
    MoveOrderer bad = main_form(g.pos, PackedMove(sq("e2"), sq("e5")), 5);
    EXPECT_EQ(bad.stage(), OrderingStage::capture_init);
    const auto all = drain(bad);
    EXPECT_EQ(all.size(), 20u);
    EXPECT_EQ(std::count(all.begin(), all.end(), "e2e5"), 0);
}

TEST_F(OrdererFixture, BadCapturesComeBetweenGoodAndBadQuiets) {
    // The queen can take the pawn defended by a pawn (a bad capture); the pawn takes a knight (good).
    Game g("4k3/8/2p5/3p1n2/4P3/8/8/3QK3 w - - 0 1");
    MoveOrderer mo = main_form(g.pos, PackedMove::none(), 3);
    const auto moves = drain(mo);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0], "e4f5");
    const auto bad = std::find(moves.begin(), moves.end(), "d1d5");
    ASSERT_NE(bad, moves.end());
    // The good quiet moves (the king's, scoring 0) come before it; after it only the bad
    // quiets: queen moves onto squares the pawns and the knight attack (-19 x 2,538).
    EXPECT_LT(std::find(moves.begin(), moves.end(), "e1e2"), bad);
    for (auto it = bad + 1; it != moves.end(); ++it) EXPECT_EQ(it->substr(0, 2), "d1") << *it;

    MoveOrderer skipping = main_form(g.pos, PackedMove::none(), 3);
    EXPECT_EQ(skipping.next_move(), g.move("e4f5"));
    skipping.skip_quiets();
    EXPECT_EQ(drain(skipping), (std::vector<std::string>{"e4d5", "d1d5"}));
}

TEST_F(OrdererFixture, EqualCapturesKeepGenerationOrder) {
    Game g("4k3/8/8/1n1n4/2P5/8/8/4K3 w - - 0 1");  // c4 takes b5 or d5, both knights
    MoveOrderer mo = main_form(g.pos, PackedMove::none(), 3);
    // Towards the h-file first: c4d5, then c4b5.
    EXPECT_EQ(mo.next_move(), g.move("c4d5"));
    EXPECT_EQ(mo.next_move(), g.move("c4b5"));
}

TEST_F(OrdererFixture, PawnTakesQueenScore) {
    // 7 x 2,538 = 17,766; the threshold is -987, so a queen defended by a rook is a good capture.
    Game g("3rk3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(g.pos.exchange_at_least(g.move("e4d5"), -987));
    MoveOrderer mo = main_form(g.pos, PackedMove::none(), 3);
    EXPECT_EQ(mo.next_move(), g.move("e4d5"));
    EXPECT_EQ(mo.stage(), OrderingStage::good_captures);
}

TEST_F(OrdererFixture, GoodQuietsFromMinus13999) {
    Game g("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const PackedMove good = g.move("a1a2"), bad = g.move("a1a3");
    // Score 2 x side_move_stats: -7,000 gives -14,000 (bad), -6,999 gives -13,998 (good).
    s.side_move_stats[white][good.raw()] = -6999;
    s.side_move_stats[white][bad.raw()] = -7000;
    MoveOrderer mo = main_form(g.pos, PackedMove::none(), 1);
    const auto moves = drain(mo);
    EXPECT_EQ(moves.back(), "a1a3");
    EXPECT_NE(std::find(moves.begin(), moves.end(), "a1a2"), moves.end() - 1);
}

TEST(PartialSort, LimitAndStability) {
    ScoredMove list[] = {{PackedMove(std::uint16_t(1)), -5000}, {PackedMove(std::uint16_t(2)), 100},
                         {PackedMove(std::uint16_t(3)), -4000}, {PackedMove(std::uint16_t(4)), 100},
                         {PackedMove(std::uint16_t(5)), 300},   {PackedMove(std::uint16_t(6)), -3560}};
    partial_insertion_sort(list, list + 6, -3560);
    // The first move counts as sorted whatever its score; moves at or above the limit are
    // inserted in front of lower ones, equal scores in generation order.
    std::vector<int> order;
    for (const ScoredMove& m : list) order.push_back(m.move.raw());
    EXPECT_EQ(order, (std::vector<int>{5, 2, 4, 6, 1, 3}));
}

TEST_F(OrdererFixture, QuiescenceAndEvasions) {
    Game g("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    MoveOrderer q = main_form(g.pos, PackedMove::none(), 0);
    EXPECT_EQ(q.stage(), OrderingStage::qcapture_init);
    EXPECT_EQ(drain(q), std::vector<std::string>{"e4d5"});

    // In check: captures first by the captured piece's value, then the other evasions.
    Game rook("4k3/8/8/8/8/8/3n4/r3K2N w - - 0 1");
    MoveOrderer e = main_form(rook.pos, PackedMove::none(), 0);
    EXPECT_EQ(e.stage(), OrderingStage::evasion_init);
    const auto evasions = drain(e);
    ASSERT_FALSE(evasions.empty());
    EXPECT_EQ(evasions[0], "e1d2");  // the only capture (a knight)
}

TEST_F(OrdererFixture, ProbcutIgnoresQuietTableMoves) {
    Game g("4k3/1P6/8/3q4/4P3/8/8/4K3 w - - 0 1");
    MoveOrderer quiet_tt(g.pos, g.move("e1e2"), 0, s.capture_stats);
    EXPECT_EQ(quiet_tt.stage(), OrderingStage::probcut_init);
    MoveOrderer under(g.pos, g.move("b7b8r"), 0, s.capture_stats);
    EXPECT_EQ(under.stage(), OrderingStage::probcut_init);
    MoveOrderer capture(g.pos, g.move("e4d5"), 0, s.capture_stats);
    EXPECT_EQ(capture.stage(), OrderingStage::probcut_tt_move);
    MoveOrderer queen(g.pos, g.move("b7b8q"), 0, s.capture_stats);
    EXPECT_EQ(queen.stage(), OrderingStage::probcut_tt_move);
    // Only captures passing the threshold come out.
    MoveOrderer strict(g.pos, PackedMove::none(), 2000, s.capture_stats);
    EXPECT_EQ(drain(strict), std::vector<std::string>{"e4d5"});
}

}  // namespace
}  // namespace kelno
