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
    EXPECT_EQ(Read("position").count, 20);
    EXPECT_EQ(Read("position startpos").count, 20);
}

TEST(ReadPosition, AnyWordOneButFenMeansTheStartPosition) {
    Read r("position banana xyz moves e2e4");
    EXPECT_STREQ(r.g.moves_text, "e2e4 ");
    EXPECT_EQ(r.g.board.side, 0);
    // Tabs are no separators here: one single word, the start position without moves.
    Read tabs("position\tstartpos\tmoves\te2e4");
    EXPECT_EQ(tabs.count, 20);
    EXPECT_STREQ(tabs.g.moves_text, "");
}

TEST(ReadPosition, FenFields) {
    Read lone("position fen 8/8/8/8/8/8/8/K6k");
    ASSERT_EQ(lone.count, 3);
    EXPECT_STREQ(lone.g.position_text, "8/8/8/8/8/8/8/K6k");
    EXPECT_EQ(lone.g.board.side, 1);
    EXPECT_EQ(lone.g.board.castling, 0);
    EXPECT_EQ(lone.g.board.ep_square, -1);
    Read full("position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2 moves g1f3");
    EXPECT_STREQ(full.g.position_text, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_STREQ(full.g.moves_text, "g1f3 ");
    EXPECT_EQ(full.g.board.castling, 15);
    EXPECT_EQ(full.g.board.side, 0);
}

// Rights that the pieces do not back are dropped, so the rules never castle with a rook
// that is not there, nor take en passant a pawn that never moved two squares.
TEST(ReadPosition, ImpossibleRightsAreDropped) {
    Read castling("position fen r3k2r/8/8/8/8/8/8/4K3 w KQkq - 0 1");
    ASSERT_GT(castling.count, 0);
    EXPECT_EQ(castling.g.board.castling, 12);
    EXPECT_STREQ(castling.g.position_text,
                 "r3k2r/8/8/8/8/8/8/4K3 w KQkq - 0 1");  // the judge gets it as sent
    Read ep("position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(ep.g.board.ep_square, 43);
    Read bogus("position fen 4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(bogus.g.board.ep_square, -1);
}

TEST(ReadPosition, UnreadableLines) {
    const char* lines[] = {
        "position fen",
        "position fen moves e2e4",
        "position fen 8/8/8/8/8/8/8/K6k9",
        "position fen 8/8/8/8/8/8/8/K6k0",
        "position fen 8/8/8/8/8/8/8/K7k",
        "position fen 8/8/8/8/8/8/8/K7",
        "position fen 8/8/8/8/8/8/8/k7",
        "position fen 8/8/8/8/8/8/8/KX5k",
        "position startpos moves e2e5",
        "position startpos moves e2e4 e2e4",
        "position startpos moves e7e8Q",
    };
    for (const char* line : lines) {
        Read r(line);
        EXPECT_EQ(r.count, 0) << line;
        EXPECT_EQ(r.refusal, nullptr) << line;
    }
}

// Boards the rules cannot play on, and texts longer than their buffers, are refused with a
// reason for the journal, never cut.
TEST(ReadPosition, RefusalsNameTheirReason) {
    std::string long_fen =
        "position fen 8/8/8/8/8/8/8/K6k w - - " + std::string(95, '0') + " " + std::string(95, '1');
    const char* lines[] = {
        "position fen K6k/8/8/8/8/8/8/K7 w - - 0 1",   // two white kings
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
