// The Modena front end's readers and conversions without firmware: the firmware's board
// bytes, the move on the display with its promotion piece from RAM, the display waits, the
// variation squares and scores of the search in RAM, and the status dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machines/common/info_line.h"
#include "machines/modena/display.h"
#include "machines/modena/front_ops.h"
#include "machines/modena/machine.h"
#include "machines/modena/play.h"
#include "machines/modena/tests/mod_fixture.h"
#include "toolkit/fen.h"

namespace brisel::modena::test {
namespace {

// An idle machine: a loop at 0x8000, an NMI routine that returns at once.
void power_on_idle() {
    std::vector<uint8_t> image(kRomSize, 0xEA);
    const uint8_t loop[] = {0x4C, 0x00, 0x80};
    std::memcpy(image.data(), loop, sizeof loop);
    image[0x1000] = 0x40;  // RTI at 0x9000
    // Low byte first, in the order NMI 0x9000, reset 0x8000, IRQ 0x9000. Offset 0x7FFA in the
    // image is address 0xFFFA once it is copied to 0x8000.
    const uint8_t vectors[] = {0x00, 0x90, 0x00, 0x80, 0x00, 0x90};
    std::memcpy(image.data() + 0x7FFA, vectors, sizeof vectors);
    mod_hardware_reset(image.data());
}

// Shows four characters of the machine's table, polarity 0.
void show(const char* text) {
    static const char* chars = "0123456789ABCDEFGH -PrLnoTMIuUy_htciK";
    static const uint8_t patterns[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F,
                                       0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71, 0x3D, 0x76, 0x00, 0x40,
                                       0x73, 0x50, 0x38, 0x54, 0x5C, 0x31, 0x37, 0x30, 0x1C, 0x3E,
                                       0x6E, 0x08, 0x74, 0x78, 0x58, 0x10, 0x7A};
    uint32_t r = 0;
    // The first character ends up in the top byte of the register. Each of the four must occur in
    // chars, because strchr gives null for any other and the index would be meaningless.
    for (int i = 0; i < 4; ++i) r = (r << 8) | patterns[std::strchr(chars, text[i]) - chars];
    mod_machine().io.lcd_register = r;
    mod_machine().io.lcd_polarity = 0;
}

// The firmware's rows are ten bytes apart with eight used, so square 60 (e8) is at kBoardBase +
// 74. The two bytes left over in each row are not written.
void put(int square, uint8_t byte) {
    mod_machine().block.memory[kBoardBase + 10 * (square >> 3) + (square & 7)] = byte;
}

// Writes only the four ranks that hold pieces and relies on the reset having cleared the RAM for
// the empty ones. A black piece is its white byte plus 0x10: the knight is 0x12 for White and 0x22
// for Black.
void put_start_position() {
    const uint8_t back[8] = {0x16, 0x12, 0x14, 0x1A, 0x1C, 0x14, 0x12, 0x16};
    for (int f = 0; f < 8; ++f) {
        put(f, back[f]);
        put(8 + f, 0x10);
        put(48 + f, 0x20);
        put(56 + f, static_cast<uint8_t>(back[f] + 0x10));
    }
}

TEST(ModBoardBytes, CodesOfTheFirmwaresBoard) {
    struct Case {
        uint8_t byte;
        bool valid;
        int code;
    };
    // Two bytes can stand for one piece: 0x16 and 0x18 are both a rook, 0x1C and 0x1E both a king.
    // An odd byte or a high digit of 3 or more is invalid, and so is 0x05, which has no colour.
    const Case cases[] = {{0x00, true, 0},  {0x10, true, 1},  {0x12, true, 2},  {0x14, true, 3},
                          {0x16, true, 4},  {0x18, true, 4},  {0x1A, true, 5},  {0x1C, true, 6},
                          {0x1E, true, 6},  {0x20, true, -1}, {0x2E, true, -6}, {0x2A, true, -5},
                          {0x11, false, 0}, {0x30, false, 0}, {0x05, false, 0}, {0x2F, false, 0},
                          {0xFF, false, 0}, {0x40, false, 0}};
    for (const Case& c : cases) {
        // No case expects 99, so a valid byte whose code was never written fails the comparison.
        int8_t code = 99;
        EXPECT_EQ(mod_board_code(c.byte, &code), c.valid) << std::hex << int(c.byte);
        if (c.valid) {
            EXPECT_EQ(code, c.code) << std::hex << int(c.byte);
        }
    }
}

TEST(ModSearchRam, VariationSquaresAndScores) {
    struct SquareCase {
        int value;
        int square;  // -1: none
    };
    // The values sit on the edges: 21 is a1 and 98 is h8, 29 and 30 fall in the gap after h1, and
    // 99 and 100 in the one after h8.
    const SquareCase squares[] = {{21, 0},  {28, 7},  {31, 8},  {98, 63},  {54, 27}, {20, -1},
                                  {29, -1}, {30, -1}, {99, -1}, {100, -1}, {0, -1},  {255, -1}};
    for (const SquareCase& c : squares) {
        int sq = -1;
        EXPECT_EQ(mod_pv_square(c.value, &sq), c.square >= 0) << c.value;
        if (c.square >= 0) {
            EXPECT_EQ(sq, c.square) << c.value;
        }
    }
    struct ScoreCase {
        unsigned word;
        bool present;
        int cp;
    };
    // Rounding goes to the nearest centipawn: 32,770 is 2 * 100 / 256 = 0.78, so 1, and 32,769 is
    // 0.39, so 0. The pairs 12,768 and 12,769, and 52,767 and 52,768, lie on either side of the
    // window's ends.
    const ScoreCase scores[] = {{32768, true, 0},     {32896, true, 50},   {32770, true, 1},
                                {32640, true, -50},   {32766, true, -1},   {32769, true, 0},
                                {12769, true, -7812}, {52767, true, 7812}, {12768, false, 0},
                                {52768, false, 0},    {0, false, 0},       {65535, false, 0}};
    for (const ScoreCase& c : scores) {
        int cp = 12345;
        EXPECT_EQ(mod_score_cp(c.word, &cp), c.present) << c.word;
        if (c.present) {
            EXPECT_EQ(cp, c.cp) << c.word;
        }
    }
}

// The base set-up runs first, then the machine is reset, so each test begins with cleared RAM and
// a program that can idle for as long as the waits and key presses need.
class ModFrontOps : public ModFixture {
  protected:
    void SetUp() override {
        ModFixture::SetUp();
        power_on_idle();
    }
};

TEST_F(ModFrontOps, StartPositionInRamAndItsDump) {
    put_start_position();
    toolkit::RulesBoard board{}, start{};
    toolkit::rules_init(&start);
    ASSERT_EQ(mod_read_machine_board(&board), 1);
    EXPECT_EQ(std::memcmp(board.squares, start.squares, sizeof start.squares), 0);
    EXPECT_TRUE(mod_board_is(start));
    // The dump prints the display as well as the board, so the text must be set for the expected
    // line to match.
    show("PLAy");
    mod_status_dump("essai");
    EXPECT_TRUE(has(journal(),
                    "  afficheur essai : [PLAy] echiquier rnbqkbnr/pppppppp/......../......../"
                    "......../......../PPPPPPPP/RNBQKBNR/"))
        << journal();
}

TEST_F(ModFrontOps, InvalidBoardStopsTheReadAndDumpsTheRawRows) {
    put_start_position();
    // An odd byte is no piece. Square 11 is reached after the whole first rank and a2 to c2, which
    // is why squares[0] is already filled when the read stops.
    put(8 + 3, 0x11);  // d2
    toolkit::RulesBoard board{};
    EXPECT_EQ(mod_read_machine_board(&board), 0);
    EXPECT_EQ(board.squares[0], toolkit::rook) << "squares before the invalid byte are written";
    EXPECT_EQ(board.squares[11], 0) << "and not the invalid one";
    // The top bit of a byte is its point. The three zero bytes below show as blanks, which gives
    // "0   " and the "(point)" in the dump.
    mod_machine().io.lcd_register = 0x80000000u | 0x3F000000u;  // "0" with the point
    // With an invalid byte the rows come out as hexadecimal bytes, eighth rank first; the 0x11 is
    // the fourth byte of the seventh row.
    mod_status_dump("brut");
    EXPECT_TRUE(has(journal(),
                    "  afficheur brut : [0   ] (point) echiquier 2622242a2c242226/"
                    "2020202020202020/0000000000000000/0000000000000000/0000000000000000/"
                    "0000000000000000/1010101110101010/1612141a1c141216/"))
        << journal();
}

TEST_F(ModFrontOps, MoveOnTheDisplayWithThePromotionPieceFromRam) {
    toolkit::RulesBoard b{};
    toolkit::FenReport report{};
    ASSERT_EQ(toolkit::rules_read_fen_text(&b, "k7/4P3/8/8/8/8/8/4K3 w - - 0 1", &report), 1);
    // The shown squares are matched with the moves of the recorded position, so the record must
    // hold this FEN: the king on e1 can go to e2 but not to e3.
    toolkit::game_record_reset(&mod_game(), &b);
    struct Case {
        const char* shown;
        uint8_t at_e8;
        const char* move;  // null: no move
    };
    // The display gives only the squares, so the piece comes from the byte on e8, and an empty e8
    // counts as a queen. The last rows cover an illegal move, a rank 9, a text that is no move, a
    // blank and a file I.
    const Case cases[] = {
        {"E7E8", 0x12, "e7e8n"}, {"E7E8", 0x00, "e7e8q"}, {"E7E8", 0x14, "e7e8b"}, {"E7E8", 0x18, "e7e8r"},
        {"E7E8", 0x16, "e7e8r"}, {"E7E8", 0x1A, "e7e8q"}, {"E1E2", 0x00, "e1e2"},  {"E1E3", 0x00, nullptr},
        {"E2E9", 0x00, nullptr}, {"PLAy", 0x00, nullptr}, {"E1 2", 0x00, nullptr}, {"I1E2", 0x00, nullptr},
    };
    for (const Case& c : cases) {
        show(c.shown);
        // Written for every case, so the piece of the case before does not linger on e8.
        put(60, c.at_e8);
        toolkit::RulesMove m{};
        EXPECT_EQ(mod_read_move(&m), c.move != nullptr ? 1 : 0) << c.shown;
        if (c.move == nullptr) continue;
        char text[toolkit::rules_move_text_room];
        toolkit::rules_move_text(&m, text);
        EXPECT_STREQ(text, c.move) << c.shown << " " << int(c.at_e8);
    }
}

TEST_F(ModFrontOps, DisplayWaitsCountTheirChecksInMachineTime) {
    show("PLAy");
    struct Case {
        const char* text;
        double limit_ms;
        int result;
        uint64_t polls;  // runs of 20 ms made
    };
    // The text is checked before any cycles run, so a limit of 0 still allows one look. Polls are
    // 20 ms apart: 1000 ms makes 50 of them, and 50 ms makes 3, since two cover only 40 ms.
    const Case cases[] = {
        {"PLAy", 0, 1, 0}, {"PLA", 1000, 1, 0}, {"MEM", 0, 0, 0}, {"MEM", 1000, 0, 50}, {"MEM", 50, 0, 3}};
    for (const Case& c : cases) {
        const uint64_t c0 = mod_machine().core.cpu.cycles;
        EXPECT_EQ(mod_wait_afficheur(c.text, c.limit_ms), c.result) << c.text << " " << c.limit_ms;
        const uint64_t ran = mod_machine().core.cpu.cycles - c0;
        EXPECT_GE(ran, c.polls * kDisplayPoll) << c.text << " " << c.limit_ms;
        // Each poll may overrun by less than 16 cycles, as a run ends on an instruction boundary.
        // The final + 1 makes the cases without polls demand exactly 0 cycles.
        EXPECT_LT(ran, c.polls * (kDisplayPoll + 16) + 1) << c.text << " " << c.limit_ms;
    }
}

TEST_F(ModFrontOps, PlayModeEntryTakenAtTheFirstCheckWhenTheDisplayAllowsIt) {
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    toolkit::game_record_reset(&mod_game(), &start);
    // A blank display is one that lets the move count as taken.
    show("    ");
    toolkit::RulesMove m{};
    ASSERT_EQ(toolkit::rules_find_move(&mod_game().board, "g1f3", &m), 1);
    const uint64_t c0 = mod_machine().core.cpu.cycles;
    EXPECT_EQ(mod_enter_move(m, 1), 1);
    // Two presses of 0.5 s each and one poll of 10 ms before the first check.
    EXPECT_LT(mod_machine().core.cpu.cycles - c0, 2 * (kPressHeld + kPressReleased) + kTakenPoll + 100);
    // The move enters the game record once it is taken, which makes it Black's turn for the
    // replies below.
    EXPECT_EQ(mod_game().count, 1);
    // A display asking for the promotion piece, or with "--", is no taken move.
    for (const char* shown : {"Pr  ", "E7--"}) {
        show(shown);
        toolkit::RulesMove reply{};
        // Found afresh on the recorded board in each round; a refused move leaves that board
        // alone, so e7e5 is still legal the second time.
        ASSERT_EQ(toolkit::rules_find_move(&mod_game().board, "e7e5", &reply), 1);
        EXPECT_EQ(mod_enter_move(reply, 1), 0) << shown;
        EXPECT_EQ(mod_game().count, 1);
    }
    EXPECT_TRUE(has(journal(), "coup e7e5 non pris par la machine")) << journal();
    EXPECT_TRUE(has(journal(), "  afficheur coup non pris : [E7--]")) << journal();
}

// The search RAM as the think loop reads it.
TEST_F(ModFrontOps, InfoRecordFromTheSearchRam) {
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    uint8_t* m = mod_machine().block.memory;
    // Builds the firmware's number for a square name: "e2" gives 21 + 10 + 4 = 35, which
    // mod_pv_square turns back into square 12.
    auto sq = [](const char* s) { return static_cast<uint8_t>(21 + 10 * (s[1] - '1') + (s[0] - 'a')); };
    struct Case {
        int depth;
        unsigned score;
        std::vector<const char*> from, to;  // square names
        bool read;
        int pv;
        int has_score;
    };
    // Depths 0 and 41 lie just outside the reported range and 40 on its edge. A score of 12,768 is
    // out of the window, yet the record is still read with its move. The last case names seven
    // moves to show that six are the limit.
    const Case cases[] = {
        {3, 32896, {"e2", "e7", "g1"}, {"e4", "e5", "f3"}, true, 3, 1},
        {3, 32896, {"e2", "e7", "g1"}, {"e4", "e5", "g3"}, true, 2, 1},  // the third move not legal
        {3, 12768, {"e2"}, {"e4"}, true, 1, 0},
        {5, 32768, {}, {}, true, 0, 1},  // a zero first from-byte: no variation
        {0, 32768, {"e2"}, {"e4"}, false, 0, 0},
        {41, 32768, {"e2"}, {"e4"}, false, 0, 0},
        {40,
         32768,
         {"e2", "e7", "g1", "b8", "f1", "g8", "a2"},
         {"e4", "e5", "f3", "c6", "c4", "f6", "a3"},
         true,
         6,
         1},
    };
    for (const Case& c : cases) {
        // A zero byte is no square and ends the variation, so clearing both lists keeps a short
        // case from running on into the moves of the one before.
        std::memset(m + kPvFrom, 0, 12);
        m[kDepthByte] = static_cast<uint8_t>(c.depth);
        m[kScoreWord] = static_cast<uint8_t>(c.score);
        m[kScoreWord + 1] = static_cast<uint8_t>(c.score >> 8);
        // The bound of 6 protects the second list: a seventh from-square would land on kPvFrom +
        // 6, which is kPvTo, the first to-square.
        for (size_t i = 0; i < c.from.size() && i < 6; ++i) {
            m[kPvFrom + i] = sq(c.from[i]);
            m[kPvTo + i] = sq(c.to[i]);
        }
        machines::InfoRecord r{};
        EXPECT_EQ(mod_read_info(start, &r), c.read) << c.depth;
        // When nothing is read the record carries no result, so its fields are not compared.
        if (!c.read) continue;
        EXPECT_EQ(r.depth, c.depth);
        EXPECT_EQ(r.pv_count, c.pv) << c.depth << " " << c.to.size();
        EXPECT_EQ(r.has_score, c.has_score);
    }
}

}  // namespace
}  // namespace brisel::modena::test
