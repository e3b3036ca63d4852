// Reading the stored "position" line with the ensemble's own rules board.
#include <gtest/gtest.h>

#include <string>

#include "ensemble/position_reader.h"

namespace brisel::ensemble {
namespace {

struct Read {
    GoState g;
    int count = 0;
    const char* refusal = nullptr;
    explicit Read(const std::string& line) { count = ens_read_position(line.c_str(), g, &refusal); }
};

TEST(ReadPosition, StartposAndMoves) {
    Read r("position startpos moves e2e4 e7e5");
    EXPECT_EQ(r.count, 29);
    EXPECT_STREQ(r.g.position_text, "startpos");
    EXPECT_STREQ(r.g.moves_text, "e2e4 e7e5 ");
    EXPECT_EQ(r.g.board.side, 1);
    EXPECT_EQ(r.g.board.squares[28], 1);  // the pawn on e4
    EXPECT_EQ(Read("position startpos").count, 20);
    Read empty_list("position startpos moves");
    EXPECT_EQ(empty_list.count, 20);
    EXPECT_EQ(empty_list.refusal, nullptr);
    Read fen_empty_list("position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves");
    EXPECT_EQ(fen_empty_list.count, 5);
    EXPECT_EQ(fen_empty_list.refusal, nullptr);
}

// The second word is "startpos" or "fen" and nothing else; after "startpos" only "moves"
// may follow, after the FEN fields only "moves": any other line is refused with its reason,
// never read as the start position.
TEST(ReadPosition, UnknownWordsAreRefused) {
    struct Case {
        const char* line;
        const char* refusal;
    } cases[] = {
        {"position", "ligne sans startpos ni fen"},
        {"position Fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         "mot 'Fen' inconnu apres position (startpos ou fen attendu)"},
        {"position 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         "mot '4k3/8/8/8/8/8/8/4K3' inconnu apres position (startpos ou fen attendu)"},
        {"position banana xyz moves e2e4", "mot 'banana' inconnu apres position (startpos ou fen attendu)"},
        {"position Startpos", "mot 'Startpos' inconnu apres position (startpos ou fen attendu)"},
        {"position startpos move d2d4", "mot 'move' apres startpos (moves attendu)"},
        {"position startpos d2d4", "mot 'd2d4' apres startpos (moves attendu)"},
        {"position startpos startpos moves e2e4", "mot 'startpos' apres startpos (moves attendu)"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 d2d4", nullptr},  // a seventh field
    };
    for (const Case& c : cases) {
        Read r(c.line);
        EXPECT_EQ(r.count, 0) << c.line;
        ASSERT_NE(r.refusal, nullptr) << c.line;
        if (c.refusal != nullptr) {
            EXPECT_STREQ(r.refusal, c.refusal) << c.line;
        }
    }
}

// Blanks and tabs, alone or in runs, separate the words, as the command loop splits them:
// a line sent with tabs is the same position as with blanks.
TEST(ReadPosition, TabsSeparateWordsAsBlanksDo) {
    struct Case {
        const char* line;
        const char* position_text;
        const char* moves_text;
        int side;
    } cases[] = {
        {"position\tstartpos\tmoves\te2e4", "startpos", "e2e4 ", 0},
        {"position \t startpos\t\tmoves e2e4\te7e5", "startpos", "e2e4 e7e5 ", 1},
        {"position\tfen\t4k3/8/8/8/8/8/8/4K3\tb\t-\t-\t0\t1\tmoves\te8d8", "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
         "e8d8 ", 1},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w -\t- 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "", 1},
    };
    for (const auto& c : cases) {
        Read r(c.line);
        EXPECT_GT(r.count, 0) << c.line;
        EXPECT_EQ(r.refusal, nullptr) << c.line;
        EXPECT_STREQ(r.g.position_text, c.position_text) << c.line;
        EXPECT_STREQ(r.g.moves_text, c.moves_text) << c.line;
        EXPECT_EQ(r.g.board.side, c.side) << c.line;
    }
}

TEST(ReadPosition, FenFields) {
    Read lone("position fen 8/8/8/8/8/8/8/K6k w - -");
    ASSERT_EQ(lone.count, 3);
    EXPECT_STREQ(lone.g.position_text, "8/8/8/8/8/8/8/K6k w - -");
    EXPECT_EQ(lone.g.board.side, 1);
    EXPECT_EQ(lone.g.board.castling, 0);
    EXPECT_EQ(lone.g.board.ep_square, -1);
    Read full("position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2 moves g1f3");
    EXPECT_STREQ(full.g.position_text, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_STREQ(full.g.moves_text, "g1f3 ");
    EXPECT_EQ(full.g.board.castling, 15);
    EXPECT_EQ(full.g.board.side, 0);
    Read ep("position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(ep.g.board.ep_square, 43);
}

// The ensemble's door is the judge's: every FEN the judge would refuse is refused here,
// with the reason, so no move is ever played on a position the judge never searched.
// Among them the malformed FENs a GUI sends by mistake.
TEST(ReadPosition, FenRefusedAsTheJudgeRefusesIt) {
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"position fen", "FEN refusee : 0 champs (1 a 6 attendus)"},
        {"position fen moves e2e4", "FEN refusee : 0 champs (1 a 6 attendus)"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 9", "FEN refusee : 7 champs (1 a 6 attendus)"},
        {"position fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - -5 4",
         "FEN refusee : compteur '-5' invalide"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 100000000000000000000 1",
         "FEN refusee : compteur '10000000000000000000' invalide"},
        {"position fen 4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1",
         "FEN refusee : case en passant d6 sans le pion qui vient d'avancer de deux cases"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1", "FEN refusee : trait 'x' (w ou b attendu)"},
        {"position fen 4k3/pppppppp/8/8/8/8/PPPPPPPPP/4K3 w - - 0 1",
         "FEN refusee : rangee 2 de plus de 8 cases"},
        {"position fen 4k3/8/8/8/8/8/4K3 w - - 0 1",
         "FEN refusee : placement incomplet (8 rangees de 8 cases attendues)"},
        {"position fen 8/8/8/8/8/8/8/K6k9 w - - 0 1", "FEN refusee : caractere '9' dans le placement"},
        {"position fen 8/8/8/8/8/8/8/K7 w - - 0 1",
         "FEN refusee : il faut un roi par camp (blancs 1, noirs 0)"},
        {"position fen 8/8/8/8/8/8/8/KX5k w - - 0 1", "FEN refusee : caractere 'X' dans le placement"},
    };
    for (const Case& c : cases) {
        Read r(c.line);
        EXPECT_EQ(r.count, 0) << c.line;
        ASSERT_NE(r.refusal, nullptr) << c.line;
        EXPECT_STREQ(r.refusal, c.reason) << c.line;
    }
}

// The FENs the judge and the units read though they are not six clean fields are read here
// too, the same way: missing fields take their usual values, a castling right whose king
// or rook is missing is left out with a note for the journal. The text for the judge stays
// as received: the judge reads it the same way.
TEST(ReadPosition, PlayableFensAreReadAsTheJudgeReadsThem) {
    struct Case {
        const char* line;
        int count;  // legal moves
        int side;
        int castling;
        const char* note;
    } cases[] = {
        {"position fen 8/8/8/8/8/8/8/K6k", 3, 1, 0, ""},
        {"position fen 8/8/8/8/8/8/8/K6k b moves h1g1", 3, 1, 0, ""},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 20, 1, 15, ""},
        {"position fen r3k2r/8/8/8/8/8/8/4K3 w KQkq - 0 1", 5, 1, toolkit::black_king_side | toolkit::black_queen_side,
         "FEN : roque 'K' ignore (sans sa tour), roque 'Q' ignore (sans sa tour)"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 B", 5, 0, 0, ""},
    };
    for (const auto& c : cases) {
        Read r(c.line);
        EXPECT_EQ(r.refusal, nullptr) << c.line << ": " << r.refusal;
        EXPECT_EQ(r.count, c.count) << c.line;
        EXPECT_EQ(r.g.board.side, c.side) << c.line;
        EXPECT_EQ(r.g.board.castling, c.castling) << c.line;
        EXPECT_STREQ(r.g.fen_note, c.note) << c.line;
    }
    EXPECT_STREQ(Read("position fen 8/8/8/8/8/8/8/K6k b moves h1g1").g.position_text, "8/8/8/8/8/8/8/K6k b");
}

// A move that is not legal refuses the line, naming the move and where the list stops.
TEST(ReadPosition, IllegalMovesAreNamed) {
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"position startpos moves e2e5", "coup e2e5 illegal (coup 1 de la liste)"},
        {"position startpos moves e2e4 e2e4", "coup e2e4 illegal (coup 2 de la liste)"},
        {"position startpos moves e7e8Q", "coup e7e8Q illegal (coup 1 de la liste)"},
    };
    for (const Case& c : cases) {
        Read r(c.line);
        EXPECT_EQ(r.count, 0) << c.line;
        ASSERT_NE(r.refusal, nullptr) << c.line;
        EXPECT_STREQ(r.refusal, c.reason) << c.line;
    }
}

// A game longer than any fixed word table is read whole, never shortened: 1,397 moves.
TEST(ReadPosition, LongGameIsReadWhole) {
    std::string line = "position startpos moves";
    const char* shuffle[4] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    for (int i = 0; i < 1397; ++i) line += shuffle[i % 4];
    Read r(line);
    EXPECT_GT(r.count, 0);
    EXPECT_EQ(r.refusal, nullptr);
    EXPECT_EQ(r.g.board.side, 0);                       // an odd number of moves: Black to move
    EXPECT_EQ(r.g.board.squares[21], toolkit::knight);  // the last move was g1f3
}

// Boards the rules cannot play on, and texts longer than their buffers, are refused with a
// reason for the journal, never cut.
TEST(ReadPosition, RefusalsNameTheirReason) {
    std::string long_fen =
        "position fen 8/8/8/8/8/8/8/K6k w - - " + std::string(95, '0') + " " + std::string(95, '1');
    const char* lines[] = {
        "position fen K6k/8/8/8/8/8/8/K7 w - - 0 1",   // two white kings
        "position fen Kk6/8/8/8/8/8/8/8 w - - 0 1",    // the kings side by side
        "position fen P6k/8/8/8/8/8/8/K7 w - - 0 1",   // a pawn on the last rank
        "position fen k7/1Q6/8/8/8/8/8/K7 w - - 0 1",  // the side that moved is in check
        "position fen 8/8/8/8/8/8/8/K6k w - - 0 "
        "1111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111"
        "111",
    };
    for (const char* line : lines) {
        Read r(line);
        EXPECT_EQ(r.count, 0) << line;
        EXPECT_NE(r.refusal, nullptr) << line;
    }
    Read r(long_fen);
    EXPECT_EQ(r.count, 0);
    ASSERT_NE(r.refusal, nullptr);
    EXPECT_STREQ(r.refusal, "texte FEN de plus de 199 caracteres");
}

}  // namespace
}  // namespace brisel::ensemble
