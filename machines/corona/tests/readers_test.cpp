// The Corona's readers on RAM and LCD contents set by hand: the firmware's board, the
// thinking probe, the LCD move text, the move shown (with its promotion from the board),
// and the info record (score word, depth, PV).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machines/corona/game.h"
#include "machines/corona/readers.h"
#include "machines/corona/tests/test_image.h"

namespace brisel::corona::test {
namespace {

uint8_t* ram() { return cor_machine().block.memory; }

// The firmware's codes of a RulesBoard piece (1 pawn .. 6 king): 6, 4, 1, 2, 3, 5.
constexpr uint8_t kCode[7] = {0, 6, 4, 1, 2, 3, 5};

// The firmware's board has the file in the high nibble of the offset and the rank in the low one:
// e2 (square 12) is at 0x41, a8 at 0x07. Black's pieces carry bit 7, so a black pawn is 0x86. The
// bytes between the ranks' ends and the next file are left as they were.
void put_board(const toolkit::RulesBoard& b) {
    for (int sq = 0; sq < 64; ++sq) {
        const int p = b.squares[sq];
        const uint8_t code = p == 0 ? 0 : static_cast<uint8_t>(kCode[p > 0 ? p : -p] | (p < 0 ? 0x80 : 0));
        ram()[kBoardBase + 16 * (sq & 7) + (sq >> 3)] = code;
    }
}

// Each digit pattern takes two LCD cells, high nibble first, starting at cell 1 of the row: 0x79
// puts 7 in cell 1 and 9 in cell 2. Row 2 begins 16 cells after row 1.
void show_row(int row, const uint8_t* patterns) {
    uint8_t* lcd = cor_machine().io.lcd_memory + (row == 1 ? 0 : 16);
    for (int i = 0; i < 4; ++i) {
        lcd[1 + 2 * i] = patterns[i] >> 4;
        lcd[2 + 2 * i] = patterns[i] & 0x0F;
    }
}

class CoronaReaders : public ::testing::Test {
  protected:
    void SetUp() override {
        power_on(image_);
        toolkit::rules_init(&start_);
        put_board(start_);
        toolkit::game_record_reset(&cor_game(), &start_);
    }
    // A member, because the hardware reset is handed a pointer to these bytes and they have to
    // last as long as the test.
    TestImage image_;
    toolkit::RulesBoard start_{};
};

TEST_F(CoronaReaders, BoardCodesAndTheBytesThatAreNoPiece) {
    toolkit::RulesBoard read{};
    ASSERT_EQ(cor_read_machine_board(&read), 1);
    EXPECT_TRUE(cor_board_is(start_));
    // A colour bit without a piece, codes outside 1 to 6 with and without that bit, and valid pawn
    // codes with a stray bit 6 or 4: one such byte must fail the whole read.
    for (const uint8_t bad : {0x80, 0x87, 0x07, 0x08, 0x46, 0x96}) {
        // Starts again from a good board, so that d5 is the sole square that differs.
        SetUp();
        ram()[kBoardBase + 16 * 3 + 4] = bad;  // d5
        EXPECT_EQ(cor_read_machine_board(&read), 0) << std::hex << int{bad};
    }
}

TEST_F(CoronaReaders, ThinkingProbeNeedsTheStateAndAPieceOfTheMoverOnThePvSquare) {
    struct Case {
        uint8_t state;
        uint8_t pv_from;
        int side;
        int thinking;
    };
    // Squares are coded as on the firmware's board: 0x46 is e7, a black pawn, so it counts with
    // Black to move, while 0x88 lies off the board. States 0x80 and 0xBF pass; 0x00 and 0xC0 do
    // not.
    const Case cases[] = {
        {0x80, 0x41, 1, 1},  // e2, White's pawn, White to move
        {0xBF, 0x41, 1, 1}, {0x80, 0x41, 0, 0}, {0x80, 0x46, 0, 1}, {0xC0, 0x41, 1, 0},
        {0x00, 0x41, 1, 0}, {0x80, 0x88, 1, 0}, {0x80, 0x43, 1, 0},  // e4: empty
    };
    for (const Case& c : cases) {
        ram()[kStateByte] = c.state;
        ram()[kPvBase] = c.pv_from;
        toolkit::RulesBoard b = start_;
        b.side = c.side;
        EXPECT_EQ(cor_is_thinking(b), c.thinking) << std::hex << int{c.state} << " " << int{c.pv_from};
    }
}

TEST(CoronaMoveText, CastlingCoordinatesInEitherCaseAndNothingElse) {
    struct Case {
        const char* text;
        int result, from, to;
    };
    // For castling the result is 2 and from holds the number of zeros, 2 or 3, with no squares
    // given. Coordinates become 8 * rank + file, so h7 is 55. Refused text must leave from at its
    // -1.
    const Case cases[] = {
        {"00  ", 2, 2, -1},  {"000 ", 2, 3, -1},  {"e2e4", 1, 12, 28}, {"E2E4", 1, 12, 28},
        {"h7H8", 1, 55, 63}, {"0E2 ", 0, -1, -1}, {"E9E4", 0, -1, -1}, {"I2E4", 0, -1, -1},
        {"LE 1", 0, -1, -1}, {"0000", 0, -1, -1},
    };
    for (const Case& c : cases) {
        int from = -1, to = -1;
        EXPECT_EQ(cor_parse_move_text(c.text, &from, &to), c.result) << c.text;
        EXPECT_EQ(from, c.from) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(to, c.to) << c.text;
        }
    }
}

TEST_F(CoronaReaders, TheMoveShownRowTwoFirstOnlyInStateC0) {
    constexpr uint8_t kE2E4[4] = {0x79, 0x5B, 0x79, 0x66};
    constexpr uint8_t kG1F3[4] = {0x3D, 0x06, 0x71, 0x4F};
    constexpr uint8_t kBlank[4] = {0, 0, 0, 0};
    struct Case {
        uint8_t state;
        const uint8_t* row1;
        const uint8_t* row2;
        int found;
        int from, to;
    };
    // With both rows filled, row 2 wins (e2e4, not g1f3); row 1 counts when row 2 is blank.
    const Case cases[] = {
        {0xC0, kG1F3, kE2E4, 1, 12, 28}, {0xC0, kG1F3, kBlank, 1, 6, 21}, {0xC1, kBlank, kE2E4, 0, 0, 0},
        {0x80, kBlank, kE2E4, 0, 0, 0},  {0xC0, kBlank, kBlank, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ram()[kStateByte] = c.state;
        show_row(1, c.row1);
        show_row(2, c.row2);
        toolkit::RulesMove move{};
        ASSERT_EQ(cor_read_move(&move), c.found) << std::hex << int{c.state};
        if (c.found) {
            EXPECT_EQ(move.from, c.from);
            EXPECT_EQ(move.to, c.to);
        }
    }
}

TEST_F(CoronaReaders, PromotionShownAsCoordinatesTakesThePieceOnTheFirmwaresBoard) {
    toolkit::RulesBoard b{};
    b.squares[4] = toolkit::king;
    b.squares[62] = -toolkit::king;  // g8
    b.squares[48] = toolkit::pawn;   // a7
    b.side = 1;
    b.ep_square = -1;
    // The game record needs the pawn on a7 for a7a8 to be a promotion; the firmware's board in RAM
    // stays separate and is changed below on a8 alone.
    toolkit::game_record_reset(&cor_game(), &b);
    ram()[kStateByte] = kShowsMove;
    const uint8_t a7a8[4] = {0x77, 0x07, 0x77, 0x7F};
    show_row(2, a7a8);
    struct Case {
        uint8_t code;  // on a8
        int promotion;
    };
    // The four digits shown leave no room for the piece. A code that is no piece (0x07) or an
    // empty a8 falls back to the queen.
    for (const Case c :
         {Case{0x04, toolkit::knight}, Case{0x02, toolkit::rook}, Case{0x01, toolkit::bishop},
          Case{0x03, toolkit::queen}, Case{0x07, toolkit::queen}, Case{0x00, toolkit::queen}}) {
        ram()[kBoardBase + 7] = c.code;
        toolkit::RulesMove move{};
        ASSERT_EQ(cor_read_move(&move), 1);
        EXPECT_EQ(move.promotion, c.promotion) << int{c.code};
    }
}

TEST_F(CoronaReaders, ScoreWordDepthAndPrincipalVariation) {
    struct Case {
        int word;
        int side;
        int has_score;
        int cp;
    };
    // The word is offset by 0x8000, with 128 units to 100 centipawns, rounded to nearest: 0x8001
    // gives 0.78, so 1. Black to move flips the sign. At 16000 units from the centre (0x4180,
    // 0xBE80) there is no score; 15999 still gives 12499.
    const Case cases[] = {
        {0x8000, 1, 1, 0}, {0x8080, 1, 1, 100},   {0x8080, 0, 1, -100},
        {0x8001, 1, 1, 1}, {0x7FFF, 1, 1, -1},    {0x4181, 1, 1, -12499},
        {0x4180, 1, 0, 0}, {0xBE7F, 1, 1, 12499}, {0xBE80, 1, 0, 0},
    };
    // PV: e2e4, e7e5, then an entry that is no legal move (e4e6), then a good one.
    const uint8_t pv[] = {0x41, 0x43, 0, 0x46, 0x44, 0, 0x43, 0x45, 0, 0x60, 0x52, 0};
    // Entries are three bytes, from and to first. The PV must stop at the illegal third entry,
    // though the g1f3 after it would be legal.
    std::memcpy(ram() + kPvBase, pv, sizeof pv);
    ram()[kDepthByte] = 6;
    for (const Case& c : cases) {
        // The word is stored high byte first.
        ram()[kScoreWord] = static_cast<uint8_t>(c.word >> 8);
        ram()[kScoreWord + 1] = static_cast<uint8_t>(c.word);
        toolkit::RulesBoard b = start_;
        b.side = c.side;
        machines::InfoRecord r{};
        cor_read_info(b, &r);
        EXPECT_EQ(r.depth, 7);
        EXPECT_EQ(r.has_score, c.has_score) << std::hex << c.word;
        if (c.has_score) {
            EXPECT_EQ(r.cp, c.cp) << std::hex << c.word;
        }
        // The PV opens with a white move, so it is checked with White to move.
        if (c.side == 1) {
            ASSERT_EQ(r.pv_count, 2) << std::hex << c.word;
            EXPECT_STREQ(r.pv[0], "e2e4");
            EXPECT_STREQ(r.pv[1], "e7e5");
        }
    }
}

}  // namespace
}  // namespace brisel::corona::test
