// Position set-up: FEN in and out, state computation, keys and the cuckoo table.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "kelno/search/movegen.h"
#include "kelno/search/position.h"
#include "kelno/search/random.h"
#include "test_support.h"

namespace kelno {
namespace {

using test::Game;
using test::sq;
using test::squares;
using test::start_fen;

TEST(PositionFen, StartPositionWritesBackUnchanged) {
    Game g;
    EXPECT_EQ(g.pos.to_fen(), start_fen);
    EXPECT_EQ(g.pos.game_ply(), 0);
    EXPECT_EQ(g.pos.castling_rights(), 15);
    EXPECT_EQ(g.pos.piece_count(white), 16);
    EXPECT_EQ(g.pos.piece_count(black_pawn), 8);
    EXPECT_EQ(g.pos.non_pawn_material(white), 2 * 781 + 2 * 825 + 2 * 1276 + 2538);
    EXPECT_EQ(g.pos.king_square(black), sq("e8"));
    EXPECT_EQ(g.pos.castling_rook_square(white_queen_side), sq("a1"));
    EXPECT_EQ(g.pos.castling_rook_square(black_king_side), sq("h8"));
    // The path holds the squares the king or the rook crosses or lands on, without their two
    // starting squares. b1 belongs to it because the rook passes there, though the king does not.
    EXPECT_EQ(g.pos.castling_path(white_queen_side), squares({"b1", "c1", "d1"}));
    EXPECT_EQ(g.pos.castling_path(black_king_side), squares({"f8", "g8"}));
}

TEST(PositionFen, GamePlyFromTheMoveNumber) {
    struct Case {
        const char* fen;
        int ply;
    };
    // The ply is 2 * (move - 1), plus 1 for Black: move 30 gives 58 or 59. Move number 0 is read
    // as if it were 1, so the ply does not go below zero.
    for (const Case& c :
         {Case{"4k3/8/8/8/8/8/8/4K3 b - - 0 1", 1}, Case{"4k3/8/8/8/8/8/8/4K3 b - - 0 0", 1},
          Case{"4k3/8/8/8/8/8/8/4K3 w - - 0 0", 0}, Case{"4k3/8/8/8/8/8/8/4K3 w - - 7 30", 58},
          Case{"4k3/8/8/8/8/8/8/4K3 b - - 7 30", 59}}) {
        Game g(c.fen);
        EXPECT_EQ(g.pos.game_ply(), c.ply) << c.fen;
    }
    Game g("4k3/8/8/8/8/8/8/4K3 b - - 7 30");
    EXPECT_EQ(g.pos.halfmove_clock(), 7);
    EXPECT_EQ(g.pos.to_fen(), "4k3/8/8/8/8/8/8/4K3 b - - 7 30");
}

TEST(PositionFen, MissingCountersReadAsZero) {
    Game w("4k3/8/8/8/8/8/8/4K3 w -");
    EXPECT_EQ(w.pos.halfmove_clock(), 0);
    EXPECT_EQ(w.pos.game_ply(), 0);
    Game b("4k3/8/8/8/8/8/8/4K3 b - -");
    EXPECT_EQ(b.pos.game_ply(), 1);
    EXPECT_EQ(b.pos.to_fen(), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
}

TEST(PositionFen, EnPassantSquareNeedsACapturer) {
    Game dropped("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(dropped.pos.ep_square(), no_square);
    EXPECT_EQ(dropped.pos.to_fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    Game without("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    // No black pawn stands on d4 or f4, so e3 is dropped and leaves the key untouched. Otherwise
    // the same position reached with and without the square would have two keys, and a repetition
    // would be missed.
    EXPECT_EQ(dropped.pos.key(), without.pos.key());

    Game kept("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(kept.pos.ep_square(), sq("e3"));
    Game kept_without("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(kept.pos.key(), kept_without.pos.key() ^ en_passant_keys[4]);
    // The wrong rank for the side to move, or an occupied origin square, drops it too.
    EXPECT_EQ(Game("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 1").pos.ep_square(),
              no_square);
    EXPECT_EQ(Game("4k3/8/8/8/3pP3/8/4R3/4K3 b - e3 0 1").pos.ep_square(), no_square);
}

TEST(PositionFen, CastlingFieldsByLetterAndByFile) {
    Game letters("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true);
    Game files("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", true);
    for (int right : {1, 2, 4, 8})
        EXPECT_EQ(letters.pos.castling_rook_square(right), files.pos.castling_rook_square(right)) << right;
    EXPECT_EQ(letters.pos.key(), files.pos.key());
    EXPECT_EQ(letters.pos.to_fen(), "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
    EXPECT_EQ(Game("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1").pos.to_fen(),
              "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // "K" takes the outermost rook on the king's side.
    Game outer("4k3/8/8/8/8/8/8/1R2K1RR w K - 0 1", true);
    EXPECT_EQ(outer.pos.castling_rook_square(white_king_side), sq("h1"));
    Game inner("4k3/8/8/8/8/8/8/1R1K2R1 w Q - 0 1", true);
    EXPECT_EQ(inner.pos.castling_rook_square(white_queen_side), sq("b1"));
    // The king goes from d1 to c1 and the rook from b1 to d1. Since b1 and d1 are the pair's own
    // starting squares, c1 alone has to be empty.
    EXPECT_EQ(inner.pos.castling_path(white_queen_side), squares({"c1"}));
}

TEST(PositionFen, SuiteLinesWriteBack) {
    std::ifstream in(std::string(BRISEL_TESTDATA_DIR) + "/chess/perftsuite.epd");
    if (!in) GTEST_SKIP() << "perftsuite.epd not found under " << BRISEL_TESTDATA_DIR << "/chess";
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        std::string fen = line.substr(0, line.find(';'));
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        Game g(fen);
        EXPECT_EQ(g.pos.to_fen(), fen);
        ++count;
    }
    EXPECT_EQ(count, 85);
}

// Text that is not a well-formed FEN must not make the reader leave the board.
TEST(PositionFen, MalformedTextStaysOnTheBoard) {
    for (const char* fen :
         {"pppppppppppppppppppp/8/8/8/8/8/8/4K2k w - - 0 1", "////////////////k/K w - - 0 1",
          "99999999999/kK w KQkqABCDEFGH e3 99999999999 99999999999",
          "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",  // castling letters without rooks
          "4k3/8/8/8/8/8/8/R3K2R w EA - 0 1",  // a file letter naming the king
          "", "w", "8/8/8/8/8/8/8/8 w - - 0 1", "x"}) {
        Game g(fen);
        EXPECT_EQ(g.pos.pieces() & ~(g.pos.pieces(white) | g.pos.pieces(black)), 0u) << fen;
        // 99999999999 does not fit in a 32-bit int, so the reader has to bound the number while it
        // reads.
        EXPECT_LE(g.pos.halfmove_clock(), 1000000) << fen;
        g.pos.to_fen();
    }
    Game rights("4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1");
    EXPECT_EQ(rights.pos.castling_rights(), 0);
    // E names the king's square, where no rook stands, and is ignored; A names the rook on a1 and
    // still counts.
    Game named_king("4k3/8/8/8/8/8/8/R3K2R w EA - 0 1", true);
    EXPECT_EQ(named_king.pos.castling_rights(), white_queen_side);
}

TEST(PositionState, ChecksPinsAndCheckSquares) {
    // Black: king e8, bishop b4 pinning the d2 knight; rook e5 checks nothing through e2.
    Game g("4k3/8/8/4r3/1b6/8/3NP3/4K3 w - - 0 1");
    EXPECT_EQ(g.pos.checkers(), 0u);
    // king_blockers takes the colour of the king, pinning_pieces the colour of the pinning side.
    // The b4 bishop looks through d2 and the e5 rook through e2, each with exactly one piece in
    // between.
    EXPECT_EQ(g.pos.king_blockers(white), squares({"d2", "e2"}));
    EXPECT_EQ(g.pos.pinning_pieces(black), squares({"b4", "e5"}));
    EXPECT_EQ(g.pos.king_blockers(black), 0u);
    // Squares from which a White piece would check the Black king on e8.
    EXPECT_EQ(g.state().check_squares[pawn], squares({"d7", "f7"}));
    EXPECT_EQ(g.state().check_squares[knight], squares({"c7", "d6", "f6", "g7"}));
    // Lines run both ways, so the squares a rook reaches from e8 are those from which a rook would
    // check. The e5 rook ends the line down the file.
    EXPECT_EQ(g.state().check_squares[rook], rook_attacks(sq("e8"), g.pos.pieces()));
    EXPECT_EQ(g.state().check_squares[king], 0u);

    Game check("4k3/8/8/8/1b6/8/8/4K3 w - - 0 1");
    EXPECT_EQ(check.pos.checkers(), squares({"b4"}));
}

TEST(PositionState, AttackersIncludeBothColours) {
    Game g("4k3/8/8/3p4/2N1R3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(g.pos.attackers_of(sq("d5"), g.pos.pieces()), 0u);
    EXPECT_EQ(g.pos.attackers_of(sq("e5"), g.pos.pieces()), squares({"c4", "e4"}));
    // With e4 taken out of the occupancy the rook still counts (callers mask it).
    EXPECT_EQ(g.pos.attackers_of(sq("e6"), g.pos.pieces() ^ squares({"e4"})), squares({"e4"}));
    EXPECT_EQ(g.pos.attackers_of(sq("c4"), g.pos.pieces()), squares({"d5", "e4"}));
}

TEST(PositionKeys, GeneratorDrawOrder) {
    XorShift64Star rng(key_seed);
    // The draws run in one sequence: 12 pieces by 64 squares fill 0 to 767, 8 en passant files 768
    // to 775, 16 castling sets 776 to 791, then come the side and no-pawns keys, 794 in all. The
    // black king on h8 is 11 * 64 + 63 = 767. Inserting or moving a draw changes the keys after
    // it.
    std::vector<std::uint64_t> draws(794);
    for (auto& d : draws) d = rng.next();
    EXPECT_EQ(piece_square_keys[white_pawn][sq("a1")], draws[0]);
    EXPECT_EQ(piece_square_keys[white_pawn][sq("a2")], draws[8]);
    EXPECT_EQ(piece_square_keys[black_king][sq("h8")], draws[767]);
    EXPECT_EQ(en_passant_keys[0], draws[768]);
    EXPECT_EQ(castling_keys[15], draws[791]);
    EXPECT_EQ(side_key, draws[792]);
    EXPECT_EQ(no_pawns_key, draws[793]);
    // These pawn entries are zero although their draws were still taken; skipping them would have
    // moved the black king's h8 key away from draw 767.
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(piece_square_keys[white_pawn][make_square(f, 7)], 0u);
        EXPECT_EQ(piece_square_keys[black_pawn][make_square(f, 0)], 0u);
    }
    for (int row : {0, 7, 8, 15})
        for (int s = 0; s < 64; ++s) EXPECT_EQ(piece_square_keys[row][s], 0u);
}

TEST(PositionKeys, CuckooTableHoldsEveryReversibleMove) {
    int filled = 0;
    for (int i = 0; i < cuckoo_size; ++i) {
        if (cuckoo_moves[i] == PackedMove::none()) {
            EXPECT_EQ(cuckoo_keys[i], 0u);
            continue;
        }
        ++filled;
        EXPECT_TRUE(cuckoo_slot_1(cuckoo_keys[i]) == i || cuckoo_slot_2(cuckoo_keys[i]) == i);
        // Each pair of squares is stored once, lower square first. The XOR of the two square keys
        // is the same in both directions, so one entry serves the move and its return.
        EXPECT_LT(cuckoo_moves[i].from(), cuckoo_moves[i].to());
    }
    // Counted per colour as unordered square pairs on an empty board, 168 knight, 280 bishop, 448
    // rook, 728 queen and 210 king pairs make 1834, and two colours make 3668. Pawn moves cannot
    // be taken back and have no entry.
    EXPECT_EQ(filled, 3668);
    // A rook move a1-a8 of either colour is found by its key difference.
    for (Piece r : {white_rook, black_rook}) {
        // One ply also flips the side to move, so side_key is part of the difference. An entry
        // sits in one of its two slots, so a lookup has to try the second when the first holds
        // another key.
        const std::uint64_t key = piece_square_keys[r][sq("a1")] ^ piece_square_keys[r][sq("a8")] ^ side_key;
        const int slot = cuckoo_keys[cuckoo_slot_1(key)] == key ? cuckoo_slot_1(key) : cuckoo_slot_2(key);
        ASSERT_EQ(cuckoo_keys[slot], key);
        EXPECT_EQ(cuckoo_moves[slot], PackedMove(sq("a1"), sq("a8")));
    }
}

TEST(PositionKeys, MaterialAndPawnKeys) {
    Game g;
    EXPECT_TRUE(g.pos.material_key_is_consistent());
    Game no_pawns("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(no_pawns.state().pawn_key, no_pawns_key);
    // Column 8 stands for the first piece of a kind here, not for the square a2.
    EXPECT_EQ(no_pawns.state().material_key, piece_square_keys[white_rook][8] ^
                                                 piece_square_keys[white_king][8] ^
                                                 piece_square_keys[black_king][8]);
    // Material keys depend on the counts, not the squares.
    EXPECT_EQ(Game("4k3/8/8/8/8/8/8/R3K3 w - - 0 1").state().material_key,
              Game("7k/8/8/8/3R4/8/8/K7 b - - 0 1").state().material_key);
}

TEST(PositionKeys, TableKeyChangesEveryEightPliesFromTheFourteenth) {
    std::uint64_t previous = 0;
    for (int clock = 0; clock <= 40; ++clock) {
        Game g("4k3/8/8/8/8/8/8/R3K3 w - - " + std::to_string(clock) + " 50");
        // Clocks 0 to 13 leave the key alone. From 14 on, (clock - 14) / 8 numbers the steps: 14
        // to 21 give 0, 22 to 29 give 1. The added constant makes step 0 differ from the plain
        // key, so the first change falls on 14.
        const std::uint64_t tk = g.pos.table_key(g.pos.key());
        if (clock < 14)
            EXPECT_EQ(tk, g.pos.key()) << clock;
        else if ((clock - 14) % 8 == 0)
            EXPECT_NE(tk, previous) << clock;
        else
            EXPECT_EQ(tk, previous) << clock;
        if (clock >= 14) {
            EXPECT_EQ(tk, g.pos.key() ^ (std::uint64_t((clock - 14) / 8) * 0x5851F42D4C957F2DULL +
                                         0x14057B7EF767814FULL));
        }
        previous = tk;
    }
}

TEST(PositionMaterialCode, StrongSideAndColours) {
    StateInfo st;
    Position pos;
    // The colour argument names the side that gets the pieces before the v. That side is lined up
    // from a2 and the other from a7, with White to move in both cases.
    EXPECT_EQ(pos.set_from_material_code("KRvK", white, &st).to_fen(), "8/k7/8/8/8/8/KR6/8 w - - 0 10");
    EXPECT_EQ(pos.set_from_material_code("KRvK", black, &st).to_fen(), "8/K7/8/8/8/8/kr6/8 w - - 0 10");
    EXPECT_EQ(pos.set_from_material_code("KQPvKRN", white, &st).to_fen(), "8/krn5/8/8/8/8/KQP5/8 w - - 0 10");
}

TEST(PositionText, BoardDiagramWithFenKeyAndCheckers) {
    Game g("4k3/8/8/8/1b6/8/8/4K3 w - - 0 1");
    std::ostringstream out;
    print_position_board(out, g.pos);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("\n +---+---+---+---+---+---+---+---+\n", 0), 0u);
    EXPECT_NE(text.find(" |   |   |   |   | k |   |   |   | 8\n"), std::string::npos);
    EXPECT_NE(text.find("   a   b   c   d   e   f   g   h\n"), std::string::npos);
    EXPECT_NE(text.find("\nFen: 4k3/8/8/8/1b6/8/8/4K3 w - - 0 1\nKey: "), std::string::npos);
    std::ostringstream hex;
    hex << std::hex << std::uppercase;
    hex.width(16);
    hex.fill('0');
    hex << g.pos.key();
    EXPECT_NE(text.find("Key: " + hex.str() + "\n"), std::string::npos);
    // The 14 characters include the newline in front and the space after b4; the text ends there
    // without a newline.
    EXPECT_EQ(text.substr(text.size() - 14), "\nCheckers: b4 ");
}

TEST(PositionMirror, ColoursSideAndEnPassantSwap) {
    Game g("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
    g.pos.mirror_colours();
    // Ranks are flipped while files stay, so e3 becomes e6, and the d4 and e4 pawns become d5 and
    // e5 with their colours exchanged. The counters do not change.
    EXPECT_EQ(g.pos.to_fen(), "rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3");
    g.pos.mirror_colours();
    EXPECT_EQ(g.pos.to_fen(), "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
    // A mirrored position has the same tree.
    Game kiwi("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const std::size_t moves = MoveList(kiwi.pos).size();
    kiwi.pos.mirror_colours();
    EXPECT_EQ(kiwi.pos.side_to_move(), black);
    EXPECT_EQ(MoveList(kiwi.pos).size(), moves);
}

}  // namespace
}  // namespace kelno
