// Reading FEN text behind the one FEN door check: what is read, and what is refused with
// which reason.
#include "toolkit/fen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/fen_check.h"

namespace {

using toolkit::FenReport;
using toolkit::RulesBoard;

TEST(Fen, ReadsPlacementSideCastlingAndEnPassant) {
    RulesBoard board{};
    FenReport report{};
    ASSERT_EQ(toolkit::rules_read_fen_text(&board, "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 12", &report), 1);
    EXPECT_STREQ(report.text, "");
    EXPECT_EQ(board.squares[0], toolkit::rook);
    EXPECT_EQ(board.squares[4], toolkit::king);
    EXPECT_EQ(board.squares[60], -toolkit::king);
    EXPECT_EQ(board.squares[35], -toolkit::pawn);
    EXPECT_EQ(board.squares[36], toolkit::pawn);
    EXPECT_EQ(board.side, 1);
    EXPECT_EQ(board.castling, 15);
    EXPECT_EQ(board.ep_square, 43);
    ASSERT_EQ(toolkit::rules_read_fen_text(&board, "4k3/8/8/8/3Pp3/8/8/4K3\tb  -  d3", &report), 1);
    EXPECT_EQ(board.side, 0);
    EXPECT_EQ(board.castling, 0);
    EXPECT_EQ(board.ep_square, 19);
}

TEST(Fen, FieldsReadAsTheirText) {
    const char* fields[] = {"r3k2r/8/8/8/8/8/8/R3K2R", "b", "Kq", "-", "3", "40"};
    RulesBoard board{};
    FenReport report{};
    ASSERT_EQ(toolkit::rules_read_fen(&board, fields, 6, &report), 1) << report.text;
    EXPECT_EQ(board.side, 0);
    EXPECT_EQ(board.castling, toolkit::white_king_side | toolkit::black_queen_side);
    // Two fields: the castling field that is not there grants nothing.
    ASSERT_EQ(toolkit::rules_read_fen(&board, fields, 2, &report), 1) << report.text;
    EXPECT_EQ(board.side, 0);
    EXPECT_EQ(board.castling, 0);
    const std::string huge(2000, 'K');
    const char* long_fields[] = {"4k3/8/8/8/8/8/8/4K2R", "w", huge.c_str(), "-"};
    EXPECT_EQ(toolkit::rules_read_fen(&board, long_fields, 4, &report), 0);
    EXPECT_EQ(std::string(report.text).rfind("FEN refusee : ", 0), 0u) << report.text;
}

// FENs a GUI sends that can be played, though not in six clean fields: missing fields take
// their usual values, the side may be written in upper case, and a castling right whose
// king or rook is not on its square is left out with a note for the journal. The check's
// text is what every door (units, ensemble, judge) reads, and the reader's board follows it.
TEST(Fen, ReadsPlayableFensAsEveryDoorReadsThem) {
    struct Case {
        const char* fen;
        const char* read;  // the check's six fields
        int castling;      // the board's rights
        const char* note;
    } cases[] = {
        {"8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/K6k w - - 0 1", 0, ""},
        {"4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 0, ""},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 15, ""},
        {"4k3/8/8/8/8/8/8/4K3 W - - 7", "4k3/8/8/8/8/8/8/4K3 w - - 7 1", 0, ""},
        {"4k3/8/8/8/8/8/8/4K3 B - -", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 0, ""},
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", toolkit::white_king_side,
         "FEN : roque 'Q' ignore (sans sa tour)"},
        {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", toolkit::white_queen_side,
         "FEN : roque 'K' ignore (sans sa tour)"},
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R2K3R w kq - 0 1",
         toolkit::black_king_side | toolkit::black_queen_side,
         "FEN : roque 'K' ignore (sans roi et tour sur leurs cases de depart), roque 'Q' ignore (sans roi et "
         "tour sur leurs cases de depart)"},
        {"4k3/8/8/8/8/8/4K3/7R w K - 0 1", "4k3/8/8/8/8/8/4K3/7R w - - 0 1", 0,
         "FEN : roque 'K' ignore (sans roi sur sa rangee de depart)"},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0,
         "FEN : roque 'K' ignore (sans sa tour), roque 'Q' ignore (sans sa tour), roque 'k' ignore (sans sa "
         "tour), roque 'q' ignore (sans sa tour)"},
        // A rook named by its file is the right the rules board knows by K or Q.
        {"r3k2r/8/8/8/8/8/8/R3K2R b HAh - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1",
         toolkit::white_king_side | toolkit::white_queen_side | toolkit::black_king_side, ""},
    };
    for (const Case& c : cases) {
        toolkit::FenVerdict verdict;
        ASSERT_EQ(toolkit::fen_check(c.fen, false, &verdict), 1) << c.fen << ": " << verdict.reason;
        EXPECT_STREQ(verdict.fen, c.read) << c.fen;
        EXPECT_STREQ(verdict.note, c.note) << c.fen;
        RulesBoard board{};
        FenReport report{};
        ASSERT_EQ(toolkit::rules_read_fen_text(&board, c.fen, &report), 1) << c.fen;
        EXPECT_STREQ(report.text, "") << c.fen;
        EXPECT_STREQ(report.note, c.note) << c.fen;
        EXPECT_EQ(board.castling, c.castling) << c.fen;
        RulesBoard again{};
        ASSERT_EQ(toolkit::rules_read_fen_text(&again, verdict.fen, &report), 1) << c.fen;
        EXPECT_EQ(std::memcmp(board.squares, again.squares, sizeof board.squares), 0) << c.fen;
        EXPECT_EQ(board.side, again.side) << c.fen;
        EXPECT_EQ(board.side, std::string(c.read).find(" w ") != std::string::npos ? 1 : 0) << c.fen;
    }
}

// Every FEN the door check refuses is refused by the reader, with the check's reason, and
// leaves an empty board: nothing half read is ever played on. The cases are those a GUI
// sends by mistake and boards the rules cannot play on.
TEST(Fen, RefusesWhatTheDoorCheckRefusesWithItsReason) {
    struct Case {
        std::string fen;
        const char* reason;
    } cases[] = {
        {"", "FEN refusee : 0 champs (1 a 6 attendus)"},
        {" \t ", "FEN refusee : 0 champs (1 a 6 attendus)"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 7", "FEN refusee : 7 champs (1 a 6 attendus)"},
        {"4k3/8/8/8/8/8/4K3 w - - 0 1", "FEN refusee : placement incomplet (8 rangees de 8 cases attendues)"},
        {"4k3/pppppppppp/8/8/8/8/8/4K3 w - - 0 1", "FEN refusee : rangee 7 de plus de 8 cases"},
        {"4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", "FEN refusee : plus de 8 rangees"},
        {"4k3/8/8/8/8/8/8/4K2X w - - 0 1", "FEN refusee : caractere 'X' dans le placement"},
        {"4k3/8/8/8/8/8/8/4K2\xe9 w - - 0 1", "FEN refusee : octet 0xE9 dans le placement"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "FEN refusee : trait 'x' (w ou b attendu)"},
        {"4k3/8/8/8/8/8/8/4K3 - - - 0 1", "FEN refusee : trait '-' (w ou b attendu)"},
        // The side is one letter: a word that begins with one is none.
        {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", "FEN refusee : trait 'white' (w ou b attendu)"},
        {"4k3/8/8/8/8/8/8/4K3 bw - - 0 1", "FEN refusee : trait 'bw' (w ou b attendu)"},
        {"4k3/8/8/8/8/8/8/4K3 bogus", "FEN refusee : trait 'bogus' (w ou b attendu)"},
        {"4k3/8/8/8/8/8/8/4K3 Ww - - 0 1", "FEN refusee : trait 'Ww' (w ou b attendu)"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", "FEN refusee : compteur 'x' invalide"},
        {"4k3/8/8/8/8/8/8/4K2R w KX - 0 1", "FEN refusee : lettre de roque 'X' inconnue"},
        {"4k3/8/8/8/8/8/8/4K2R w KK - 0 1", "FEN refusee : roque 'K' donne deux fois"},
        // A letter given twice is refused even when the right it names has no rook or king
        // and would only be left out.
        {"4k3/8/8/8/8/8/8/4K3 w KK - 0 1", "FEN refusee : roque 'K' donne deux fois"},
        {"4k3/8/8/8/8/8/8/R3K3 w QKqq - 0 1", "FEN refusee : roque 'q' donne deux fois"},
        {"4k3/8/8/8/8/8/4K3/8 w HH - 0 1", "FEN refusee : roque 'H' donne deux fois"},
        {"4k3/8/8/8/8/8/8/4K3 w - - -5 4", "FEN refusee : compteur '-5' invalide"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 100000000000000000000 4",
         "FEN refusee : compteur '10000000000000000000' invalide"},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "FEN refusee : il faut un roi par camp (blancs 1, noirs 0)"},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "FEN refusee : il faut un roi par camp (blancs 2, noirs 1)"},
        {"rnbqkbnr/pppppppp/8/8/8/7N/PPPPPPPP/RNBQKBNR w - - 0 1", "FEN refusee : 33 pieces (32 au plus)"},
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "FEN refusee : pion sur la rangee 1"},
        // The two kings side by side: the side not to move is in check.
        {"8/8/8/8/8/8/8/Kk6 w - - 0 1", "FEN refusee : le camp qui n'a pas le trait (noirs) est en echec"},
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1",
         "FEN refusee : le camp qui n'a pas le trait (blancs) est en echec"},
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1",
         "FEN refusee : case en passant e6 sans le pion qui vient d'avancer de deux cases"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d5 0 1", "FEN refusee : case en passant 'd5' invalide"},
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1",
         "FEN refusee : case en passant d6 : cases du double pas occupees"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1" + std::string(200, '0'),
         "FEN refusee : champ de plus de 99 caracteres"},
    };
    for (const Case& c : cases) {
        RulesBoard board{};
        board.squares[12] = toolkit::queen;
        FenReport report{};
        EXPECT_EQ(toolkit::rules_read_fen_text(&board, c.fen.c_str(), &report), 0) << c.fen;
        EXPECT_STREQ(report.text, c.reason) << c.fen;
        EXPECT_EQ(board.squares[12], 0) << c.fen;
        toolkit::FenVerdict verdict;
        EXPECT_EQ(toolkit::fen_check(c.fen.c_str(), false, &verdict), 0);
        EXPECT_STREQ(verdict.reason, c.reason);
    }
}

}  // namespace
