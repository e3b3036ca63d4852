// Making and unmaking moves: states, keys, en passant, repetitions and the change records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kelno/search/movegen.h"
#include "kelno/search/position.h"
#include "kelno/search/transposition_table.h"
#include "test_support.h"

namespace kelno {
namespace {

using test::Game;
using test::sq;
using test::squares;

ThreatWord word(const char* from, const char* to, Piece attacked, Piece attacker, bool added) {
    return make_threat_word(sq(from), sq(to), attacked, attacker, added);
}

TEST(MakeMove, PawnDoubleStepWithoutCapturer) {
    Game g;
    const PackedMove e4 = g.move("e2e4");
    StateInfo st;
    PieceChangeRecord pcr;
    ThreatChangeRecord tcr;
    tcr.count = 0;
    g.pos.make_move(e4, st, g.pos.move_gives_check(e4), pcr, tcr);
    EXPECT_EQ(g.pos.ep_square(), no_square);
    EXPECT_EQ(g.pos.halfmove_clock(), 0);
    EXPECT_EQ(g.pos.game_ply(), 1);
    EXPECT_EQ(g.pos.side_to_move(), black);
    EXPECT_EQ(g.pos.key(), Game("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").pos.key());

    EXPECT_EQ(pcr.piece, white_pawn);
    EXPECT_EQ(pcr.from, sq("e2"));
    EXPECT_EQ(pcr.to, sq("e4"));
    EXPECT_EQ(pcr.removed_square, no_square);
    EXPECT_EQ(pcr.added_square, no_square);

    // The record starts with the pawn's departure: the queen and bishop lose their view
    // of e2 (nothing behind it), then the king and the knight, in square order.
    ASSERT_GE(tcr.count, 4u);
    EXPECT_EQ(tcr.words[0], word("d1", "e2", white_pawn, white_queen, false));
    EXPECT_EQ(tcr.words[1], word("f1", "e2", white_pawn, white_bishop, false));
    EXPECT_EQ(tcr.words[2], word("e1", "e2", white_pawn, white_king, false));
    EXPECT_EQ(tcr.words[3], word("g1", "e2", white_pawn, white_knight, false));
    EXPECT_EQ(tcr.mover, white);
    EXPECT_EQ(tcr.king_from, sq("e1"));
    EXPECT_EQ(tcr.king_to, sq("e1"));
    EXPECT_FALSE(tcr.overflowed);
}

TEST(MakeMove, EnPassantSquareOnlyWhenTheCaptureIsLegal) {
    // White's d2-d4 lands beside the e4 pawn: with the rook on a4 and the Black king on h4,
    // taking en passant would empty the rank between them.
    Game pinned("8/8/8/8/R3p2k/8/3P4/4K3 w - - 0 1");
    pinned.play("d2d4");
    EXPECT_EQ(pinned.pos.ep_square(), no_square);
    EXPECT_EQ(pinned.pos.key(), Game("8/8/8/8/R2Pp2k/8/8/4K3 b - - 0 1").pos.key());

    Game free("8/8/8/8/4p2k/8/3P4/4K3 w - - 0 1");
    free.play("d2d4");
    EXPECT_EQ(free.pos.ep_square(), sq("d3"));
    EXPECT_EQ(free.pos.key(), Game("8/8/8/8/3Pp2k/8/8/4K3 b - d3 0 1").pos.key());

    // Two capturers, one of them pinned on the king's file: the other may still take.
    Game two("4k3/8/8/8/2p1p3/8/3P4/3K4 w - - 0 1");
    two.play("d2d4");
    EXPECT_EQ(two.pos.ep_square(), sq("d3"));
    // The double step uncovers a check by the c1 bishop, which taking the pawn cannot
    // answer.
    Game check("8/8/8/6k1/4p3/8/3P4/2B1K3 w - - 0 1");
    check.play("d2d4");
    EXPECT_EQ(check.pos.checkers(), squares({"c1"}));
    EXPECT_EQ(check.pos.ep_square(), no_square);
}

TEST(MakeMove, KnightShuffleRepetitionDistances) {
    Game g;
    g.play("g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(g.state().repetition_distance, 4);
    g.play("g1f3");
    EXPECT_EQ(g.state().repetition_distance, 4);
    g.play("g8f6 f3g1 f6g8");
    EXPECT_EQ(g.state().repetition_distance, -4);
    // A pawn move cuts the chain.
    g.play("e2e4 e7e5");
    EXPECT_EQ(g.state().repetition_distance, 0);
}

TEST(MakeMove, CaptureUpdatesMaterialKeysAndRecords) {
    Game g("4k3/8/8/3n4/4P3/8/8/4K3 w - - 5 20");
    const std::uint64_t material_before = g.state().material_key;
    g.play("e4d5");
    EXPECT_EQ(g.pos.captured_piece(), black_knight);
    EXPECT_EQ(g.pos.halfmove_clock(), 0);
    EXPECT_EQ(g.pos.non_pawn_material(black), 0);
    EXPECT_EQ(g.state().material_key, Game("4k3/8/8/3P4/8/8/8/4K3 b - - 0 20").state().material_key);
    EXPECT_NE(g.state().material_key, material_before);
    EXPECT_EQ(g.pos.scratch_piece_changes().removed_square, sq("d5"));
    EXPECT_EQ(g.pos.scratch_piece_changes().removed_piece, black_knight);
}

TEST(MakeMove, PromotionWithCapture) {
    Game g("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const PackedMove m = g.move("a7b8q");
    StateInfo st;
    PieceChangeRecord pcr;
    ThreatChangeRecord tcr;
    tcr.count = 0;
    g.pos.make_move(m, st, g.pos.move_gives_check(m), pcr, tcr);
    EXPECT_EQ(pcr.piece, white_pawn);
    EXPECT_EQ(pcr.from, sq("a7"));
    EXPECT_EQ(pcr.to, no_square);
    EXPECT_EQ(pcr.removed_square, sq("b8"));
    EXPECT_EQ(pcr.removed_piece, black_rook);
    EXPECT_EQ(pcr.added_square, sq("b8"));
    EXPECT_EQ(pcr.added_piece, white_queen);
    EXPECT_EQ(g.pos.piece_on(sq("b8")), white_queen);
    EXPECT_EQ(g.pos.checkers(), squares({"b8"}));
    const Game fresh("1Q2k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(st.material_key, fresh.state().material_key);
    EXPECT_EQ(st.pawn_key, no_pawns_key);
    EXPECT_EQ(st.non_pawn_material[white], 2538);
    EXPECT_EQ(st.non_pawn_material[black], 0);
    EXPECT_EQ(g.pos.key(), fresh.pos.key());
    g.pos.unmake_move(m);
    EXPECT_EQ(g.pos.to_fen(), "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(g.pos.piece_count(white_queen), 0);
    EXPECT_EQ(g.pos.piece_count(white_pawn), 1);
}

TEST(MakeMove, Chess960CastlingOntoTheRookSquareAndInPlace) {
    struct Case {
        const char* fen;
        const char* move;
        const char* after;
    };
    const Case cases[] = {
        // The king goes to g1, where its rook stood.
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        // The king stays on g1, the rook jumps to f1.
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        // Queen side: the king moves towards the h-file, from b1 to c1.
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        // A rook on the king's h-side is the king-side rook, even on d1.
        {"4k3/8/8/8/8/8/8/1K1R4 w D - 0 1", "b1d1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
    };
    for (const Case& c : cases) {
        Game g(c.fen, true);
        const PackedMove m = g.move(c.move);
        ASSERT_EQ(m.kind(), MoveKind::castling) << c.fen;
        const std::string before = g.pos.to_fen();
        StateInfo st;
        g.pos.make_move_unrecorded(m, st);
        EXPECT_EQ(g.pos.to_fen(), c.after);
        EXPECT_EQ(g.pos.key(), Game(c.after, true).pos.key()) << c.fen;
        EXPECT_EQ(g.pos.piece_count(white), 2);
        g.pos.unmake_move(m);
        EXPECT_EQ(g.pos.to_fen(), before);
    }
}

TEST(MakeMove, StandardCastlingRecords) {
    Game g("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    g.play("e1g1");
    const PieceChangeRecord& pcr = g.pos.scratch_piece_changes();
    EXPECT_EQ(pcr.piece, white_king);
    EXPECT_EQ(pcr.to, sq("g1"));
    EXPECT_EQ(pcr.removed_square, sq("h1"));
    EXPECT_EQ(pcr.added_square, sq("f1"));
    EXPECT_EQ(pcr.added_piece, white_rook);
    EXPECT_EQ(g.pos.castling_rights(), black_king_side | black_queen_side);
    EXPECT_EQ(g.pos.scratch_threat_changes().king_from, sq("e1"));
    EXPECT_EQ(g.pos.scratch_threat_changes().king_to, sq("g1"));
    g.play("a8a1");  // the rook takes the other rook: White's queen-side right was lost already
    EXPECT_EQ(g.pos.castling_rights(), black_king_side);
}

TEST(MakeMove, NullMoveKeepsTheClockAndDropsEnPassant) {
    Game g("8/8/8/8/4p2k/8/3P4/4K3 w - - 3 1");
    g.play("d2d4");
    ASSERT_EQ(g.pos.ep_square(), sq("d3"));
    const std::uint64_t before = g.pos.key();
    const int clock = g.pos.halfmove_clock();
    TranspositionTable table;  // only prefetched from
    StateInfo st;
    g.pos.make_null_move(st, table);
    EXPECT_EQ(g.pos.ep_square(), no_square);
    EXPECT_EQ(g.pos.halfmove_clock(), clock);
    EXPECT_EQ(g.pos.side_to_move(), white);
    EXPECT_EQ(g.pos.key(), before ^ en_passant_keys[3] ^ side_key);
    EXPECT_EQ(st.plies_since_null, 0);
    EXPECT_EQ(st.repetition_distance, 0);
    EXPECT_EQ(g.pos.key(), Game("8/8/8/8/3Pp2k/8/8/4K3 w - - 0 1").pos.key());
    g.pos.unmake_null_move();
    EXPECT_EQ(g.pos.key(), before);
    EXPECT_EQ(g.pos.side_to_move(), black);
}

// Relations of a slider through the mover's ray: nothing is logged for the piece behind
// when the mover slides along the ray, the x-ray is logged when it leaves it.
TEST(MakeMove, ThreatRecordAlongAndAcrossASliderRay) {
    auto record_of = [](const char* fen, const char* move) {
        Game g(fen);
        g.play(move);
        const ThreatChangeRecord& r = g.pos.scratch_threat_changes();
        return std::vector<ThreatWord>(r.words.begin(), r.words.begin() + r.count);
    };
    auto has = [](const std::vector<ThreatWord>& words, ThreatWord w) {
        return std::find(words.begin(), words.end(), w) != words.end();
    };
    const char* fen = "q6k/8/8/8/R7/8/P6K/8 w - - 0 1";
    const auto along = record_of(fen, "a4a3");
    EXPECT_TRUE(has(along, word("a8", "a4", white_rook, black_queen, false)));
    EXPECT_TRUE(has(along, word("a8", "a3", white_rook, black_queen, true)));
    EXPECT_FALSE(has(along, word("a8", "a2", white_pawn, black_queen, true)));
    EXPECT_FALSE(has(along, word("a8", "a2", white_pawn, black_queen, false)));
    const auto across = record_of(fen, "a4b4");
    EXPECT_TRUE(has(across, word("a8", "a2", white_pawn, black_queen, true)));
}

TEST(MakeMove, ThreatRecordNeverWritesPastItsCapacity) {
    ThreatChangeRecord r;
    r.count = 0;
    r.overflowed = false;
    for (int i = 0; i < 200; ++i) r.append(ThreatWord(i));
    EXPECT_EQ(r.count, ThreatChangeRecord::capacity);
    EXPECT_TRUE(r.overflowed);
    EXPECT_EQ(r.words.back(), ThreatWord(95));
}

}  // namespace
}  // namespace kelno
