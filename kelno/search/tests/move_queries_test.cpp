// Move queries: possibility, legality, check, static exchange, draws and repetitions.
#include <gtest/gtest.h>

#include "kelno/search/movegen.h"
#include "kelno/search/position.h"
#include "test_support.h"

namespace kelno {
namespace {

using test::Game;
using test::sq;

PackedMove normal(const char* from, const char* to) { return PackedMove(sq(from), sq(to)); }

TEST(PseudoLegal, ValuesThatAreNoMoves) {
    Game g;
    EXPECT_FALSE(g.pos.is_pseudo_legal(PackedMove::none()));
    EXPECT_FALSE(g.pos.is_pseudo_legal(PackedMove::null()));
    EXPECT_FALSE(g.pos.is_pseudo_legal(normal("e4", "e5")));  // empty origin
    EXPECT_FALSE(g.pos.is_pseudo_legal(normal("e7", "e5")));  // the opponent's piece
    EXPECT_FALSE(g.pos.is_pseudo_legal(normal("a1", "a2")));  // onto an own piece
    EXPECT_FALSE(g.pos.is_pseudo_legal(normal("b1", "b3")));  // not a knight step
    EXPECT_FALSE(g.pos.is_pseudo_legal(normal("a1", "a5")));  // blocked rook
    EXPECT_TRUE(g.pos.is_pseudo_legal(normal("e2", "e4")));
    EXPECT_TRUE(g.pos.is_pseudo_legal(normal("g1", "f3")));
    // Every 16-bit value is accepted as input.
    for (int v = 0; v < 65536; ++v) g.pos.is_pseudo_legal(PackedMove(std::uint16_t(v)));
}

TEST(PseudoLegal, CastlingOnlyWhileItCanBeGenerated) {
    Game g("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const PackedMove castle(MoveKind::castling, sq("e1"), sq("h1"));
    EXPECT_TRUE(g.pos.is_pseudo_legal(castle));
    g.play("h1h2 h8h7 h2h1 h7h8");
    EXPECT_FALSE(g.pos.is_pseudo_legal(castle));
    EXPECT_TRUE(g.pos.is_pseudo_legal(PackedMove(MoveKind::castling, sq("e1"), sq("a1"))));
}

TEST(PseudoLegal, PawnRules) {
    Game g("4k3/1P6/8/8/3p4/8/4P3/4K3 w - - 0 1");
    EXPECT_FALSE(g.pos.is_pseudo_legal(normal("b7", "b8")));  // a promotion written as a normal move
    EXPECT_TRUE(g.pos.is_pseudo_legal(PackedMove(MoveKind::promotion, sq("b7"), sq("b8"), knight)));
    EXPECT_TRUE(g.pos.is_pseudo_legal(normal("e2", "e3")));
    EXPECT_TRUE(g.pos.is_pseudo_legal(normal("e2", "e4")));
    EXPECT_FALSE(g.pos.is_pseudo_legal(normal("e2", "d3")));  // capture of nothing
    EXPECT_FALSE(g.pos.is_pseudo_legal(normal("e2", "e5")));
    Game blocked("4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1");
    EXPECT_FALSE(blocked.pos.is_pseudo_legal(normal("e2", "e4")));
    EXPECT_FALSE(blocked.pos.is_pseudo_legal(normal("e2", "e3")));
}

TEST(PseudoLegal, InCheckOnlyAnswers) {
    Game check("4k3/8/8/8/1b6/8/8/RN2K3 w - - 0 1");  // the bishop checks along c3-d2
    EXPECT_TRUE(check.pos.is_pseudo_legal(normal("b1", "d2")));
    EXPECT_TRUE(check.pos.is_pseudo_legal(normal("b1", "c3")));
    EXPECT_FALSE(check.pos.is_pseudo_legal(normal("b1", "a3")));
    EXPECT_FALSE(check.pos.is_pseudo_legal(normal("a1", "a8")));
    EXPECT_TRUE(check.pos.is_pseudo_legal(normal("e1", "e2")));
    EXPECT_FALSE(check.pos.is_pseudo_legal(normal("e1", "d2")));  // still on the diagonal
    Game twice("4k3/8/8/8/1b6/8/8/RN2K2r w - - 0 1");             // two checkers: only the king
    EXPECT_FALSE(twice.pos.is_pseudo_legal(normal("b1", "d2")));
    EXPECT_TRUE(twice.pos.is_pseudo_legal(normal("e1", "e2")));
}

TEST(Legal, EnPassantThatExposesTheKingAlongTheRank) {
    Game g("8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
    ASSERT_EQ(g.pos.ep_square(), sq("c6"));
    EXPECT_FALSE(g.pos.is_legal(PackedMove(MoveKind::en_passant, sq("b5"), sq("c6"))));
    Game open("8/8/8/1Pp4r/K7/8/8/7k w - c6 0 1");
    EXPECT_TRUE(open.pos.is_legal(PackedMove(MoveKind::en_passant, sq("b5"), sq("c6"))));
}

TEST(Legal, CastlingThroughAttackedSquares) {
    Game g("r3k2r/8/8/8/8/8/6b1/R3K2R w KQkq - 0 1");  // bishop g2 sees f1 and h1
    EXPECT_FALSE(g.pos.is_legal(PackedMove(MoveKind::castling, sq("e1"), sq("h1"))));
    Game q("r3k2r/8/8/8/8/8/b7/R3K2R w KQkq - 0 1");  // bishop a2 sees b1, which the king does not cross
    EXPECT_TRUE(q.pos.is_legal(PackedMove(MoveKind::castling, sq("e1"), sq("a1"))));
    Game b1("r3k2r/8/8/8/8/8/8/Rb2K2R w KQkq - 0 1");  // a piece on b1 blocks: not generated
    EXPECT_FALSE(MoveList(b1.pos).contains(PackedMove(MoveKind::castling, sq("e1"), sq("a1"))));
}

TEST(Legal, Chess960RookShieldingTheKing) {
    // King b1, rook c1 castling queen side; the queen on a1's rank is held off only by the rook.
    Game g("4k3/8/8/8/8/8/8/qRK5 w B - 0 1", true);
    const PackedMove castle(MoveKind::castling, sq("c1"), sq("b1"));
    ASSERT_TRUE(g.pos.is_pseudo_legal(castle));
    EXPECT_FALSE(g.pos.is_legal(castle));
    EXPECT_FALSE(MoveList(g.pos).contains(castle));
}

TEST(Legal, PinnedPiecesMoveOnlyAlongThePin) {
    Game g("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1");
    EXPECT_TRUE(g.pos.is_legal(normal("e2", "e5")));
    EXPECT_TRUE(g.pos.is_legal(normal("e2", "e7")));
    EXPECT_FALSE(g.pos.is_legal(normal("e2", "d2")));
    EXPECT_FALSE(g.pos.is_legal(normal("e1", "d1")) && g.pos.is_attacked_by(sq("d1"), g.pos.pieces(), black));
}

TEST(GivesCheck, EveryKind) {
    struct Case {
        const char* fen;
        PackedMove move;
        bool check;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", normal("a1", "a8"), true},     // direct
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", normal("e2", "c3"), true},  // discovered
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", normal("e1", "d1"), false},
        {"4k3/8/8/8/8/8/4R3/4R1K1 w - - 0 1", normal("e2", "e4"), true},  // along the line
        {"3k4/1P6/8/8/8/8/8/4K3 w - - 0 1", PackedMove(MoveKind::promotion, sq("b7"), sq("b8"), queen), true},
        {"3k4/1P6/8/8/8/8/8/4K3 w - - 0 1", PackedMove(MoveKind::promotion, sq("b7"), sq("b8"), knight),
         false},
        {"8/8/8/KPp3k1/8/8/8/8 w - c6 0 1", PackedMove(MoveKind::en_passant, sq("b5"), sq("c6")), false},
        {"8/8/8/RPp3k1/8/8/8/7K w - c6 0 1", PackedMove(MoveKind::en_passant, sq("b5"), sq("c6")),
         true},  // opens the rank
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", PackedMove(MoveKind::castling, sq("e1"), sq("h1")),
         true},  // rook to f1
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", PackedMove(MoveKind::castling, sq("e1"), sq("a1")),
         true},  // rook to d1
        {"6k1/8/8/8/8/8/8/R3K3 w Q - 0 1", PackedMove(MoveKind::castling, sq("e1"), sq("a1")), false},
    };
    for (const Case& c : cases) {
        Game g(c.fen);
        ASSERT_TRUE(g.pos.is_pseudo_legal(c.move)) << c.fen;
        EXPECT_EQ(g.pos.move_gives_check(c.move), c.check) << c.fen;
    }
}

TEST(Exchange, WorkedCases) {
    struct Case {
        const char* fen;
        PackedMove move;
        int threshold;
        bool result;
    };
    const Case cases[] = {
        {"4k3/8/2r5/3q4/4P3/8/8/4K3 w - - 0 1", normal("e4", "d5"), 0, true},  // pawn takes a defended queen
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", normal("d1", "d5"), 0,
         false},  // queen takes a pawn defended by a pawn
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", normal("d1", "d5"), 0, true},     // undefended
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", normal("d1", "d5"), 209, false},  // wins exactly a pawn
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", normal("d1", "d5"), 208, true},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", normal("a1", "a8"), 1, false},  // quiet move
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", normal("a1", "a8"), 0, true},
        // The king recaptures only when nothing defends the square.
        {"4k3/4p3/8/8/8/8/8/4RK2 w - - 0 1", normal("e1", "e7"), 0, false},
        {"4k3/4p3/8/8/8/8/4R3/4RK2 w - - 0 1", normal("e2", "e7"), 0, true},
    };
    for (const Case& c : cases) {
        Game g(c.fen);
        EXPECT_EQ(g.pos.exchange_at_least(c.move, c.threshold), c.result) << c.fen << " " << c.threshold;
    }
    // Promotions, en passant and castling compare 0 with the threshold.
    Game p("3k4/1P6/8/8/8/8/8/4K3 w - - 0 1");
    const PackedMove promo(MoveKind::promotion, sq("b7"), sq("b8"), queen);
    EXPECT_TRUE(p.pos.exchange_at_least(promo, 0));
    EXPECT_FALSE(p.pos.exchange_at_least(promo, 1));
    EXPECT_TRUE(p.pos.exchange_at_least(promo, -500));
}

TEST(Draw, FiftyMoveRuleUnlessMated) {
    EXPECT_TRUE(Game("4k3/8/8/8/8/8/8/R3K3 b - - 100 80").pos.draw_at_ply(1));
    EXPECT_FALSE(Game("4k3/8/8/8/8/8/8/R3K3 b - - 99 80").pos.draw_at_ply(1));
    // In check with a way out: a draw; checkmated: not (the repetition test decides).
    EXPECT_TRUE(Game("R3k3/8/8/8/8/8/8/4K3 b - - 100 80").pos.draw_at_ply(1));
    EXPECT_FALSE(Game("R3k3/8/4K3/8/8/8/8/8 b - - 100 80").pos.draw_at_ply(1));
}

TEST(Draw, RepetitionDistancesAgainstThePly) {
    Game g;
    g.play("g1f3 g8f6 f3g1 f6g8");  // distance 4
    EXPECT_TRUE(g.pos.repetition_draw(6));
    EXPECT_TRUE(g.pos.draw_at_ply(5));
    EXPECT_FALSE(g.pos.repetition_draw(4));  // the earlier occurrence lies before the root
    Game h;
    h.play("g1f3 g8f6 b1c3 b8c6 c3b1 c6b8 f3g1 f6g8");  // distance 8
    EXPECT_EQ(h.state().repetition_distance, 8);
    EXPECT_FALSE(h.pos.repetition_draw(6));
    EXPECT_TRUE(h.pos.repetition_draw(9));
    Game third;
    third.play("g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");  // negative: seen three times
    EXPECT_LT(third.state().repetition_distance, 0);
    EXPECT_TRUE(third.pos.repetition_draw(0));
}

TEST(Draw, RepetitionSinceIrreversible) {
    Game g;
    g.play("g1f3 g8f6 f3g1");
    EXPECT_FALSE(g.pos.repetition_since_irreversible());
    g.play("f6g8");
    EXPECT_TRUE(g.pos.repetition_since_irreversible());
    g.play("e2e4");
    EXPECT_FALSE(g.pos.repetition_since_irreversible());
}

TEST(Draw, ReachableRepetitionByAReversibleMove) {
    Game g;
    g.play("g1f3 g8f6 f3g1");                     // Black can play f6g8 to repeat the start position
    EXPECT_TRUE(g.pos.reachable_repetition(4));   // the earlier position lies after the root
    EXPECT_FALSE(g.pos.reachable_repetition(3));  // not at or before the root
    g.play("e7e6");
    EXPECT_FALSE(g.pos.reachable_repetition(10));
    // A piece standing between the squares of the move blocks it.
    Game r("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    r.play("a1a3 e8d8 a3a1");
    EXPECT_TRUE(r.pos.reachable_repetition(10));
    Game blocked("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    blocked.play("a1a3 e8e7 a3a1 e7d6");
    EXPECT_FALSE(blocked.pos.reachable_repetition(10));
}

TEST(Attacks, IsAttackedByEachPieceKind) {
    Game g("4k3/8/8/3p4/8/1N6/8/R3K2B w - - 0 1");
    EXPECT_TRUE(g.pos.is_attacked_by(sq("a8"), g.pos.pieces(), white));  // rook
    EXPECT_TRUE(g.pos.is_attacked_by(sq("d5"), g.pos.pieces(), white));  // bishop h1
    EXPECT_TRUE(g.pos.is_attacked_by(sq("c5"), g.pos.pieces(), white));  // knight
    EXPECT_TRUE(g.pos.is_attacked_by(sq("e4"), g.pos.pieces(), black));  // pawn d5
    EXPECT_TRUE(g.pos.is_attacked_by(sq("f2"), g.pos.pieces(), white));  // king
    EXPECT_FALSE(g.pos.is_attacked_by(sq("b4"), g.pos.pieces(), black));
    // With d5 taken out of the occupancy, the bishop sees through to c6.
    EXPECT_TRUE(g.pos.is_attacked_by(sq("c6"), g.pos.pieces() ^ test::squares({"d5"}), white));
    EXPECT_FALSE(g.pos.is_attacked_by(sq("c6"), g.pos.pieces(), white));
}

}  // namespace
}  // namespace kelno
