#include "machines/common/received_position.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/tokens.h"

namespace brisel::machines {
namespace {

struct Parsed {
    std::unique_ptr<ReceivedPosition> p = std::make_unique<ReceivedPosition>();
    PositionNote note{};
    void parse(const std::string& text) {
        std::vector<char> line(text.begin(), text.end());
        line.push_back('\0');
        std::vector<char*> tokens(1299);
        const int n = toolkit::split_tokens(line.data(), tokens.data(), 1299);
        received_position_parse(p.get(), tokens.data(), n, &note);
    }
};

TEST(ReceivedPosition, StartposWithMoves) {
    Parsed r;
    r.parse("position startpos moves e2e4 e7e5 g1f3xyz");
    EXPECT_EQ(r.p->fen_flag, 0);
    ASSERT_EQ(r.p->move_count, 3);
    EXPECT_STREQ(r.p->moves[2], "g1f3x");  // each move cut to five characters
    r.parse("position startpos moves");
    EXPECT_EQ(r.p->move_count, 0);
    EXPECT_EQ(r.p->fen_flag, 0);
    EXPECT_FALSE(fen_unreadable(*r.p));
}

// A line whose words name no position (a second word other than "startpos" or "fen", none,
// or a word after "startpos" other than "moves") is kept as an unreadable FEN, never as the
// start position nor as the position sent before; its moves are not kept.
TEST(ReceivedPosition, LinesThatNameNoPositionAreUnreadable) {
    const struct {
        const char* line;
        const char* note;
    } cases[] = {
        {"position", "position refusee : ni startpos ni fen"},
        {"position Fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         "position refusee : 'Fen' au lieu de startpos ou fen"},
        {"position 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         "position refusee : '4k3/8/8/8/8/8/8/4K3' au lieu de startpos ou fen"},
        {"position moves e2e4", "position refusee : 'moves' au lieu de startpos ou fen"},
        {"position startpos move d2d4", "position refusee : 'move' apres startpos (moves attendu)"},
        {"position startpos d2d4", "position refusee : 'd2d4' apres startpos (moves attendu)"},
        {"position startpos fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2",
         "position refusee : 'fen' apres startpos (moves attendu)"},
    };
    for (const auto& c : cases) {
        Parsed r;
        r.parse("position startpos moves e2e4");
        r.parse(c.line);
        EXPECT_TRUE(fen_unreadable(*r.p)) << c.line;
        EXPECT_EQ(r.p->move_count, 0) << c.line;
        EXPECT_STREQ(r.note.text, c.note) << c.line;
    }
}

TEST(ReceivedPosition, StartFenFieldsCountAsTheStartPosition) {
    Parsed r;
    r.parse("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 7 99 moves e2e4");
    EXPECT_EQ(r.p->fen_flag, 0);
    EXPECT_EQ(r.p->move_count, 1);
    r.parse("position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5");
    EXPECT_EQ(r.p->fen_flag, 1);
    EXPECT_STREQ(r.p->fen_text, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
}

TEST(ReceivedPosition, FenTextKeepsFourFieldsAndTheBoard) {
    Parsed r;
    r.parse("position fen 4k3/8/8/8/8/8/4P3/4K3 b - - 0 40");
    EXPECT_EQ(r.p->fen_flag, 1);
    EXPECT_STREQ(r.p->fen_text, "4k3/8/8/8/8/8/4P3/4K3 b - -");
    EXPECT_EQ(r.p->fen_board.side, 0);
    EXPECT_EQ(r.p->fen_board.squares[12], toolkit::pawn);
    EXPECT_EQ(r.p->fen_board.squares[60], -toolkit::king);
    EXPECT_FALSE(fen_unreadable(*r.p));
}

TEST(ReceivedPosition, UnreadableFens) {
    const char* lines[] = {
        "position fen",
        "position fen moves e2e4",
        "position fen 4k3/8/8/8/8/8/8/8 w - - 0 1",  // White king missing
        "position fen 4k3/8/8/8/8/8/8/4K2X w - - 0 1",
        "position fen Kk6/8/8/8/8/8/8/8 w - - 0 1",  // the kings side by side
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - -5 4",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 7",
        "position fen 4k3/8/8/8/8/8/8/4K3 x",
        // The start position's fields are checked as any others.
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 7",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1 moves e2e4",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1234567",
    };
    for (const char* line : lines) {
        Parsed r;
        r.parse(line);
        EXPECT_TRUE(fen_unreadable(*r.p)) << line;
    }
}

// FENs that can be played though their fields are few, or their castling letters name a
// missing king or rook, are read as every door reads them; the text keeps the fields as
// given (at most four), and a right left out is said for the journal.
TEST(ReceivedPosition, PlayableFensAreReadWithTheFieldsGiven) {
    struct Case {
        const char* line;
        const char* text;
        int side;
        int castling;
        const char* note;
    } cases[] = {
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq moves e2e4",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 1, 15, ""},
        {"position fen 4k3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3", 1, 0, ""},
        {"position fen 4k3/8/8/8/8/8/8/4K3 B", "4k3/8/8/8/8/8/8/4K3 B", 0, 0, ""},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/4K2R w KQ -", 1,
         toolkit::white_king_side, "FEN : roque 'Q' ignore (sans sa tour)"},
    };
    for (const auto& c : cases) {
        Parsed r;
        r.parse(c.line);
        EXPECT_EQ(r.p->fen_flag, 1) << c.line;
        EXPECT_FALSE(fen_unreadable(*r.p)) << c.line;
        EXPECT_STREQ(r.p->fen_text, c.text) << c.line;
        EXPECT_EQ(r.p->fen_board.side, c.side) << c.line;
        EXPECT_EQ(r.p->fen_board.castling, c.castling) << c.line;
        EXPECT_STREQ(r.note.text, c.note) << c.line;
    }
}

TEST(ReceivedPosition, FenLongerThanItsTextIsRefusedNotCut) {
    Parsed r;
    // A readable placement padded with redundant "1" runs would not fit 99 characters.
    std::string rank = "11111111";
    std::string placement =
        "4k3/" + rank + "/" + rank + "/" + rank + "/" + rank + "/" + rank + "/" + rank + "/4K3";
    std::string castling(60, '-');
    r.parse("position fen " + placement + " w " + castling + " - 0 1");
    EXPECT_TRUE(fen_unreadable(*r.p));
    EXPECT_NE(std::string(r.note.text).find("FEN refusee"), std::string::npos) << r.note.text;
}

TEST(ReceivedPosition, MoreMovesThanTheGameHoldsAreRefused) {
    Parsed r;
    std::string line = "position startpos moves";
    for (int i = 0; i < 1199; ++i)
        line += (i % 4 < 2) ? (i % 2 ? " g8f6" : " g1f3") : (i % 2 ? " f6g8" : " f3g1");
    r.parse(line);
    EXPECT_EQ(r.p->move_count, 1199);
    EXPECT_EQ(r.p->refused_moves, 0);
    r.parse(line + " g1f3");
    EXPECT_EQ(r.p->move_count, 0);
    EXPECT_EQ(r.p->refused_moves, 1200);
    EXPECT_NE(std::string(r.note.text).find("1200 coups"), std::string::npos) << r.note.text;
}

TEST(ReceivedPosition, MovesArePlayedUntilTheFirstIllegalOne) {
    Parsed r;
    r.parse("position startpos moves e2e4 e7e5 e4e5 g1f3");
    toolkit::RulesBoard b{};
    received_start_board(*r.p, &b);
    EXPECT_EQ(received_play_moves(*r.p, &b), 2);
    EXPECT_EQ(b.squares[28], toolkit::pawn);  // e4, the position before the illegal move
}

}  // namespace
}  // namespace brisel::machines
