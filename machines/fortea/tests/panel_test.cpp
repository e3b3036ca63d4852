// Operator actions and readouts: the lit square, the display and board bytes, the squares
// pressed for each kind of move, and reading the move the machine shows.
#include "machines/fortea/panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machines/fortea/machine.h"
#include "machines/fortea/run_until.h"
#include "machines/fortea/tests/test_image.h"
#include "machines/fortea/unit_io.h"
#include "toolkit/fen.h"

namespace brisel::fortea {
namespace {

using test::TestImage;

// A firmware that only lights LEDs: forever latches RAM 0x0400 into group 1 (ranks),
// 0x0401 into group 2 (files) and 0x0402 into group 0, each group disabled before the
// pattern changes.
TestImage led_program() {
    TestImage image(0x2000, 0x3000);
    image.at(0x2000,
             {0x9C, 0x00, 0x1F, 0xAD, 0x00, 0x04, 0x8D, 0x00, 0x1E, 0xA9, 0x20, 0x8D, 0x00, 0x1F,  // ranks
              0x9C, 0x00, 0x1F, 0xAD, 0x01, 0x04, 0x8D, 0x00, 0x1E, 0xA9, 0x40, 0x8D, 0x00, 0x1F,  // files
              0x9C, 0x00, 0x1F, 0xAD, 0x02, 0x04, 0x8D, 0x00, 0x1E, 0xA9, 0x10, 0x8D, 0x00, 0x1F,  // side
              0x4C, 0x00, 0x20});
    image.at(0x3000, {0x40});
    return image;
}

struct PanelFixture : ::testing::Test {
    TestImage image = led_program();
    FaMachine& m = fa_machine();
    void SetUp() override {
        fa_hardware_reset(image.bytes.data());
        m.core.cpu.P = 0x34;  // no interrupts: the LED loop alone
        toolkit::RulesBoard start;
        toolkit::rules_init(&start);
        toolkit::game_record_reset(&fa_unit().record, &start);
    }
    void leds(uint8_t ranks, uint8_t files, uint8_t side = 0) {
        m.mem[0x400] = ranks;
        m.mem[0x401] = files;
        m.mem[0x402] = side;
        fa_run_for(200);  // a whole turn of the loop: no pattern read before the change is left
    }
    void display(const char* text) { std::memcpy(m.mem + kDisplay, text, 10); }
};

TEST_F(PanelFixture, LitSquare) {
    struct Case {
        uint8_t ranks, files;
        int expected;
    };
    const Case cases[] = {
        {0x01, 0x10, 60},  // rank 8, file e: e8
        {0x80, 0x01, 0},   // rank 1, file a: a1
        {0x40, 0x10, 12},  // e2
        {0x00, 0x00, -1},  // nothing lit
        {0x03, 0x01, -2},  // two ranks
        {0x01, 0x00, -2},  // a rank and no file
        {0x00, 0x08, -2},  // a file and no rank
    };
    for (const Case& c : cases) {
        leds(c.ranks, c.files, 0xC3);
        uint8_t trait = 0;
        EXPECT_EQ(fa_lit_square(100, &trait), c.expected) << int(c.ranks) << " " << int(c.files);
        EXPECT_EQ(trait, 0xC0);
    }
    // The accumulators start cleared at every reading: a former pattern is not carried over.
    leds(0x01, 0x10);
    EXPECT_EQ(fa_lit_square(100, nullptr), 60);
    leds(0x80, 0x01);
    EXPECT_EQ(fa_lit_square(100, nullptr), 0);
}

TEST_F(PanelFixture, DisplayCharacters) {
    const uint8_t bytes[10] = {0x8A, 0x05, 0x1B, 0xC1, 0x7F, 0x0A, 0x00, 0x09, 0x20, 0xFE};
    std::memcpy(m.mem + kDisplay, bytes, 10);
    char text[11];
    fa_read_ecran(text);
    EXPECT_STREQ(text, " 5?A? 09 ~");
}

TEST_F(PanelFixture, BoardBytes) {
    int8_t squares[64];
    std::memset(m.mem + kBoardBase, 0, 0x80);
    m.mem[kBoardBase + 0x70 + 3] = 0x15;  // d1: White queen
    m.mem[kBoardBase + 0x00 + 4] = 0x21;  // e8: Black king
    m.mem[kBoardBase + 0x70 + 8] = 0x77;  // beyond file h: not read
    ASSERT_EQ(fa_read_machine_board(squares), 1);
    EXPECT_EQ(squares[3], 5);
    EXPECT_EQ(squares[60], -6);
    EXPECT_EQ(squares[0], 0);
    for (uint8_t bad : {0x06, 0x35, 0x16, 0x05}) {
        m.mem[kBoardBase + 0x30] = bad;  // a5
        std::memset(squares, 99, sizeof squares);
        EXPECT_EQ(fa_read_machine_board(squares), 0) << int(bad);
        EXPECT_EQ(squares[3], 5);    // rank 1, read before the bad byte
        EXPECT_EQ(squares[32], 99);  // the bad square itself is not written
    }
}

TEST_F(PanelFixture, SquaresPressedForEachKindOfMove) {
    struct Case {
        const char* fen;
        const char* move;
        int wait;
        std::vector<int> presses;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0, {4, 6, 7, 5}},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", 0, {4, 2, 0, 3}},
        {"4k2r/8/8/8/8/8/8/4K3 b k - 0 1", "e8g8", 0, {60, 62, 63, 61}},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, {36, 43, 35}},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3", 0, {27, 20, 28}},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8n", 0, {52, 60, 107}},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", 1, {52, 60}},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", 0, {12, 28}},
    };
    for (const Case& c : cases) {
        toolkit::RulesBoard board;
        ASSERT_TRUE(toolkit::rules_read_fen_text(&board, c.fen, nullptr)) << c.fen;
        toolkit::RulesMove move;
        ASSERT_EQ(toolkit::rules_find_move(&board, c.move, &move), 1) << c.move;
        FaPressLog log;
        fa_attach_press_log(&log);
        fa_move_piece(board, move, c.wait);
        fa_attach_press_log(nullptr);
        EXPECT_EQ(std::vector<int>(log.entries, log.entries + log.count), c.presses) << c.move;
    }
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(m.io.keys[k], 0);
        EXPECT_EQ(m.io.sensors[k], 0);
    }
}

TEST_F(PanelFixture, ReadMoveNeedsTheShownMoveAndItsFromSquareLit) {
    struct Case {
        const char* fen;
        const char* shown;
        uint8_t ranks, files;
        int result;
        toolkit::RulesMove move;
    };
    const Case cases[] = {
        {nullptr, "  e2e4    ", 0x40, 0x10, 1, {12, 28, 0}},
        {nullptr, "  e2e4    ", 0x40, 0x08, 0, {}},  // d2 lit
        {nullptr, "  e2e4    ", 0x00, 0x00, 0, {}},  // nothing lit
        {nullptr, "  e2e5    ", 0x40, 0x10, 0, {}},  // not legal
        {nullptr, "  e2 4    ", 0x40, 0x10, 0, {}},  // not a move
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
         "  e2e4e7e5",
         0x02,
         0x10,
         1,
         {52, 36, 0}},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "  e7e8    ", 0x02, 0x10, 1, {52, 60, 5}},
    };
    for (const Case& c : cases) {
        toolkit::RulesBoard board;
        if (c.fen != nullptr)
            ASSERT_TRUE(toolkit::rules_read_fen_text(&board, c.fen, nullptr));
        else
            toolkit::rules_init(&board);
        toolkit::game_record_reset(&fa_unit().record, &board);
        display(c.shown);
        leds(c.ranks, c.files);
        toolkit::RulesMove move{99, 99, 99};
        EXPECT_EQ(fa_read_move(&move), c.result) << c.shown;
        if (c.result == 1) {
            EXPECT_EQ(move, c.move) << c.shown;
        } else {
            EXPECT_EQ(move.from, 99) << c.shown;
        }
    }
}

}  // namespace
}  // namespace brisel::fortea
