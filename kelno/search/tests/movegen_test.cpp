// Move generators: the moves each one writes and the order it writes them in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelno/search/movegen.h"
#include "kelno/search/position.h"
#include "kelno/search/uci_text.h"
#include "test_support.h"

namespace kelno {
namespace {

using test::Game;
using test::sq;

using Generator = PackedMove* (*)(const Position&, PackedMove*);

// The generator fills the array and returns a pointer one past its last move, so list to end is
// the result, kept here in its own order. The position's Chess960 flag decides how castling reads
// in the expected texts.
std::vector<std::string> texts(const Position& pos, Generator gen) {
    PackedMove list[max_moves];
    PackedMove* end = gen(pos, list);
    std::vector<std::string> out;
    for (PackedMove* m = list; m != end; ++m) out.push_back(move_to_uci_text(*m, pos.chess960()));
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& t : v) s += (s.empty() ? "" : " ") + t;
    return s;
}

TEST(MoveGen, StartPositionLegalOrder) {
    Game g;
    // Single pushes come first by ascending destination, then double steps, then knights by origin
    // square. That is 8 + 8 + 4 = 20 moves; the other pieces are shut in.
    EXPECT_EQ(joined(texts(g.pos, generate_legal_moves)),
              "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b1c3 "
              "g1f3 g1h3");
}

TEST(MoveGen, PawnOnTheSeventhByGenerator) {
    Game g("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    // A push to the last rank belongs to the capture stage when it makes a queen; the rook, bishop
    // and knight promotions are left to the quiet stage.
    EXPECT_EQ(joined(texts(g.pos, generate_capture_moves)), "e7e8q");
    EXPECT_EQ(joined(texts(g.pos, generate_quiet_moves)).substr(0, 17), "e7e8r e7e8b e7e8n");
    EXPECT_EQ(joined(texts(g.pos, generate_pseudo_legal_moves)).substr(0, 23), "e7e8q e7e8r e7e8b e7e8n");
    Game check("r6K/4P3/8/8/8/8/8/k7 w - - 0 1");  // the push blocks the rank check
    EXPECT_EQ(joined(texts(check.pos, generate_evasion_moves)).substr(0, 23), "e7e8q e7e8r e7e8b e7e8n");
}

TEST(MoveGen, CapturePromotionsInDirectionOrder) {
    // White captures towards the h-file first, then towards the a-file; each with all four.
    Game g("3r1r2/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    // Each capture yields all four promotions at once, while the push to e8 adds the queen alone.
    // With a1 as 0, e7 is 52, so f8 lies 9 ahead and d8 lies 7 ahead.
    EXPECT_EQ(joined(texts(g.pos, generate_capture_moves)),
              "e7f8q e7f8r e7f8b e7f8n e7d8q e7d8r e7d8b e7d8n e7e8q");
    // Black: towards the a-file first.
    Game b("4k3/8/8/8/8/8/4p3/3R1R1K b - - 0 1");
    EXPECT_EQ(joined(texts(b.pos, generate_capture_moves)),
              "e2d1q e2d1r e2d1b e2d1n e2f1q e2f1r e2f1b e2f1n e2e1q");
}

TEST(MoveGen, CaptureStageOrder) {
    // Pawn captures towards the h-file (destinations ascending), then towards the a-file,
    // then knights, ..., the king.
    Game g("4k3/7r/3p1n2/1p2P1N1/P7/8/5n2/4K3 w - - 0 1");
    // The captures are grouped by direction and not by pawn: e5f6 stands with a4b5 in the first
    // group, b5 (33) before f6 (45), and the same pawn's e5d6 waits for the second.
    EXPECT_EQ(joined(texts(g.pos, generate_capture_moves)), "a4b5 e5f6 e5d6 g5h7 e1f2");
}

TEST(MoveGen, EnPassantFromCaptureEvasionAndPseudoLegalOnly) {
    Game g("4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1");
    ASSERT_EQ(g.pos.ep_square(), sq("c6"));
    auto has_ep = [&](Generator gen) {
        const auto t = texts(g.pos, gen);
        return std::find(t.begin(), t.end(), "d5c6") != t.end();
    };
    EXPECT_TRUE(has_ep(generate_capture_moves));
    EXPECT_TRUE(has_ep(generate_pseudo_legal_moves));
    EXPECT_FALSE(has_ep(generate_quiet_moves));
    // In check from the pawn that just made its double step, taking it en passant answers.
    Game check("8/8/8/2pP4/1K6/8/8/4k3 w - c6 0 1");
    // The capture lands on c6 although the checking pawn stands on c5, so an evasion filter that
    // kept just captures on the checker's square and blocking moves would miss it.
    const auto evasions = texts(check.pos, generate_evasion_moves);
    EXPECT_NE(std::find(evasions.begin(), evasions.end(), "d5c6"), evasions.end());
}

TEST(MoveGen, NoEnPassantAgainstADiscoveredCheckThroughTheOrigin) {
    // Black's c7-c5 uncovered the b8 bishop's line to h2 through c7, the pawn's origin.
    Game g("1b2k3/8/8/2pP4/8/8/7K/8 w - c6 0 1");
    ASSERT_EQ(g.pos.ep_square(), sq("c6"));
    ASSERT_NE(g.pos.checkers(), 0u);
    // Taking en passant lifts the c5 pawn and lands on c6. Neither square is on the line
    // b8-c7-d6-e5-f4-g3-h2, so the king would stay in check, and the evasion generator itself must
    // leave the move out.
    const auto evasions = texts(g.pos, generate_evasion_moves);
    EXPECT_EQ(std::find(evasions.begin(), evasions.end(), "d5c6"), evasions.end());
}

TEST(MoveGen, DoubleCheckOnlyKingMoves) {
    // The d1 knight could block the b4 bishop on c3, but the h1 rook would still give check, so
    // the king has to move.
    Game twice("4k3/8/8/8/1b6/8/8/R2NK2r w - - 0 1");
    ASSERT_EQ(popcount(twice.pos.checkers()), 2);
    for (const std::string& t : texts(twice.pos, generate_evasion_moves))
        EXPECT_EQ(t.substr(0, 2), "e1") << t;
    // A piece that could capture one checker still gets no move.
    Game capture("4k3/8/8/8/1b6/8/8/3NK2r w - - 0 1");
    ASSERT_EQ(popcount(capture.pos.checkers()), 2);
    for (const std::string& t : texts(capture.pos, generate_evasion_moves))
        EXPECT_EQ(t.substr(0, 2), "e1") << t;
}

TEST(MoveGen, EvasionOrder) {
    // Rook check along the e-file: the promoting capture of the checker, then knight and
    // bishop moves onto the line, the king's steps last.
    Game g("4r1k1/3P4/8/7B/8/2N5/8/4K3 w - - 0 1");
    // e1e2 stays on the rook's file and is illegal, yet it is listed. The other pieces are held to
    // the checker's square and the line, but the king's destinations still need the legality test.
    EXPECT_EQ(joined(texts(g.pos, generate_evasion_moves)),
              "d7e8q d7e8r d7e8b d7e8n c3e2 c3e4 h5e2 h5e8 e1d1 e1f1 e1d2 e1e2 e1f2");
}

TEST(MoveGen, CastlingThroughAnAttackedSquareIsGeneratedThenRemoved) {
    Game g("4k3/8/8/8/8/8/6r1/4K2R w K - 0 1");
    // g2 rook attacks g1: castling is pseudo-legal but not legal.
    const auto quiet = texts(g.pos, generate_quiet_moves);
    EXPECT_EQ(quiet.back(), "e1g1");
    const auto legal = texts(g.pos, generate_legal_moves);
    EXPECT_EQ(std::find(legal.begin(), legal.end(), "e1g1"), legal.end());
    // King side before queen side.
    Game both("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const auto all = texts(both.pos, generate_quiet_moves);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "e1g1");
    EXPECT_EQ(all.back(), "e1c1");
}

TEST(MoveGen, MateAndStalemateHaveNoLegalMove) {
    // The mated king is in check and the stalemated one is not, so the two positions start from
    // different lists, evasions and pseudo-legal moves.
    EXPECT_TRUE(
        texts(Game("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3").pos, generate_legal_moves)
            .empty());
    EXPECT_TRUE(texts(Game("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1").pos, generate_legal_moves).empty());
}

// The legal list is the pseudo-legal list walked once, with each illegal move replaced by
// the list's current last move.
TEST(MoveGen, IllegalMovesAreReplacedByTheLastMove) {
    // The first position pins the e2 bishop. In the second the a1 rook gives check, so it takes
    // the evasion branch below.
    for (const char* fen : {"4k3/4r3/8/8/8/8/3NB3/4K3 w - - 0 1", "4k3/8/8/b7/8/8/3N4/r3K2R w K - 0 1",
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"}) {
        Game g(fen);
        PackedMove list[max_moves];
        PackedMove* end =
            g.pos.checkers() ? generate_evasion_moves(g.pos, list) : generate_pseudo_legal_moves(g.pos, list);
        for (PackedMove* cur = list; cur != end;) {
            // After a replacement cur stays where it is, because the move brought in from the end
            // has not been tested yet. With x illegal, A x B C becomes A C B. When the illegal
            // move is itself the last one, it is copied onto itself and the loop ends.
            if (!g.pos.is_legal(*cur))
                *cur = *--end;
            else
                ++cur;
        }
        std::vector<PackedMove> expected(list, end);
        PackedMove legal[max_moves];
        std::vector<PackedMove> actual(legal, generate_legal_moves(g.pos, legal));
        EXPECT_EQ(actual, expected) << fen;
        EXPECT_EQ(count_legal_moves(g.pos), int(actual.size())) << fen;
    }
}

TEST(MoveGen, PseudoLegalEqualsCapturesAndQuiets) {
    Game g("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    auto sorted = [&](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    auto both = texts(g.pos, generate_capture_moves);
    const auto quiets = texts(g.pos, generate_quiet_moves);
    both.insert(both.end(), quiets.begin(), quiets.end());
    EXPECT_EQ(sorted(both), sorted(texts(g.pos, generate_pseudo_legal_moves)));
}

TEST(MoveGen, QueenMovesPerColour) {
    Game g("4k3/8/8/8/3Q4/8/8/Q3K3 w - - 0 1");
    PackedMove list[max_moves];
    PackedMove* end = generate_queen_moves<white>(g.pos, list, ~g.pos.pieces(white));
    ASSERT_GT(end - list, 0);
    EXPECT_EQ(list[0].from(), sq("a1"));
    EXPECT_EQ(list[0].to(), sq("b1"));
    EXPECT_EQ((end - 1)->from(), sq("d4"));
    EXPECT_TRUE(std::is_sorted(list, end, [](PackedMove a, PackedMove b) { return a.raw() < b.raw(); }));
    // With no black queen the start pointer comes back, which is how a generator reports zero
    // moves, even with every destination allowed.
    EXPECT_EQ(generate_queen_moves<black>(g.pos, list, ~0ull), list);
}

TEST(MoveText, SquaresAndMoves) {
    EXPECT_EQ(square_to_text(sq("a1")), "a1");
    EXPECT_EQ(square_to_text(63), "h8");
    EXPECT_EQ(move_to_uci_text(PackedMove::none(), false), "(none)");
    EXPECT_EQ(move_to_uci_text(PackedMove::null(), false), "0000");
    // Castling is stored as the king's square and its own rook's square. Standard text derives the
    // king's landing file from the rook's side, g for h1 and c for a1; Chess960 text writes the
    // stored squares.
    const PackedMove short_castle(MoveKind::castling, sq("e1"), sq("h1"));
    const PackedMove long_castle(MoveKind::castling, sq("e1"), sq("a1"));
    EXPECT_EQ(move_to_uci_text(short_castle, false), "e1g1");
    EXPECT_EQ(move_to_uci_text(short_castle, true), "e1h1");
    EXPECT_EQ(move_to_uci_text(long_castle, false), "e1c1");
    EXPECT_EQ(move_to_uci_text(long_castle, true), "e1a1");
    EXPECT_EQ(move_to_uci_text(PackedMove(MoveKind::promotion, sq("e7"), sq("e8"), knight), false), "e7e8n");
    EXPECT_EQ(move_to_uci_text(PackedMove(MoveKind::en_passant, sq("d5"), sq("c6")), false), "d5c6");
}

TEST(MoveText, TextToMove) {
    Game g("4k3/1P6/8/8/8/8/4P3/R3K2R w KQ - 0 1");
    EXPECT_EQ(uci_text_to_move(g.pos, "E2E4"), PackedMove(sq("e2"), sq("e4")));
    EXPECT_EQ(uci_text_to_move(g.pos, "b7b8Q"), PackedMove(MoveKind::promotion, sq("b7"), sq("b8"), queen));
    EXPECT_EQ(uci_text_to_move(g.pos, "e1g1"), PackedMove(MoveKind::castling, sq("e1"), sq("h1")));
    EXPECT_EQ(uci_text_to_move(g.pos, "e1h1"), PackedMove::none());
    for (const char* bad : {"0000", "(none)", "", "b7b8", "e2e5", "e2e4 ", "zz"})
        EXPECT_EQ(uci_text_to_move(g.pos, bad), PackedMove::none()) << bad;
    Game c960("4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", true);
    EXPECT_EQ(uci_text_to_move(c960.pos, "e1h1"), PackedMove(MoveKind::castling, sq("e1"), sq("h1")));
    EXPECT_EQ(uci_text_to_move(c960.pos, "e1g1"), PackedMove::none());  // castling reads e1h1 there
}

}  // namespace
}  // namespace kelno
