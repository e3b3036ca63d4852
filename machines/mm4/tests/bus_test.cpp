// The MM IV's display as the front end reads it, and the unit's bus binding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machines/mm4/display.h"
#include "machines/mm4/machine.h"

namespace brisel::mm4 {
namespace {

// The machine's 26 patterns and their characters, as the machine's manual shows them.
struct Glyph {
    char c;
    uint8_t pattern;
};
constexpr Glyph kGlyphs[] = {{'0', 0x3F}, {'1', 0x06}, {'2', 0x5B}, {'3', 0x4F}, {'4', 0x66}, {'5', 0x6D},
                             {'6', 0x7D}, {'7', 0x07}, {'8', 0x7F}, {'9', 0x6F}, {'A', 0x77}, {'B', 0x7C},
                             {'C', 0x39}, {'D', 0x5E}, {'E', 0x79}, {'F', 0x71}, {'G', 0x3D}, {'H', 0x76},
                             {' ', 0x00}, {'-', 0x40}, {'P', 0x73}, {'r', 0x50}, {'L', 0x38}, {'T', 0x31},
                             {'y', 0x6E}, {'_', 0x08}};

// Index 0 of lcd_shown is the rightmost digit, so the order is reversed: left_to_right[0] lands in
// lcd_shown[3].
void show(const uint8_t (&left_to_right)[4]) {
    for (int i = 0; i < 4; ++i) mm4_machine().io.lcd_shown[3 - i] = left_to_right[i];
}

// Segments are stored complemented, with the point in bit 7. Byte 0x8C inverts to 0x73, a P
// without a point; 0x0C inverts to 0xF3, the same P with one; 0xFE inverts to 0x01, which is no
// glyph and must read as a question mark.
TEST(Mm4Display, EveryShownByteDecodesToItsGlyphOrQuestionMarkWithItsPoint) {
    for (int b = 0; b < 256; ++b) {
        const uint8_t v = static_cast<uint8_t>(~b);
        char expected = '?';
        for (const Glyph& g : kGlyphs)
            if (g.pattern == (v & 0x7F)) expected = g.c;
        const uint8_t shown = static_cast<uint8_t>(b);
        show({0xFF, 0xFF, 0xFF, shown});  // three blanks, then the byte as rightmost digit
        char text[kDisplayRoom];
        // Starts at -1, which is neither valid answer, so a point left unwritten fails the check.
        int point = -1;
        EXPECT_EQ(mm4_read_afficheur(text, &point), expected) << b;
        EXPECT_EQ(text[3], expected) << b;
        EXPECT_EQ(std::string(text, 3), "   ");
        EXPECT_EQ(point, (v & 0x80) ? 1 : 0) << b;
    }
}

TEST(Mm4Display, WordsTheFrontEndLooksFor) {
    struct Case {
        uint8_t bytes[4];  // left to right, as shown (complemented patterns)
        const char* text;
        int point;
    };
    auto inv = [](uint8_t p) { return static_cast<uint8_t>(~p); };
    const Case cases[] = {
        {{inv(0x73), inv(0x38), inv(0x77), inv(0x6E)}, "PLAy", 0},
        {{inv(0x38), inv(0x79), inv(0x00), inv(0x06)}, "LE 1", 0},
        {{inv(0x73), inv(0x3F), inv(0x6D), inv(0x00)}, "P05 ", 0},
        {{0x8C, 0x0C, 0xFE, 0xFF}, "PP? ", 1},
        {{inv(0x79), inv(0x5B), inv(0x79), inv(0x66)}, "E2E4", 0},
    };
    for (const Case& c : cases) {
        show(c.bytes);
        char text[kDisplayRoom];
        int point = -1;
        mm4_read_afficheur(text, &point);
        EXPECT_STREQ(text, c.text);
        // The point of "PP? " sits on the second digit and still gives 1, as one on the rightmost
        // digit does above: the value tells that a point is lit, not where.
        EXPECT_EQ(point, c.point) << c.text;
    }
    // A null point argument is accepted, as the power-on code relies on.
    show({0xFF, 0xFF, 0xFF, 0x8C});
    char text[kDisplayRoom];
    EXPECT_EQ(mm4_read_afficheur(text, nullptr), 'P');
}

TEST(Mm4Bus, PowerOnMapsRamIoUnmappedAndRom) {
    uint8_t image[kRomSize];
    std::memset(image, 0xEA, sizeof image);
    // Offsets are from 0x8000, so 0x7FFC and 0x7FFD are the reset vector at 0xFFFC, low byte
    // first, giving PC 0x8000. Offset 0x1000 is read back at 0x9000.
    image[0x7FFC] = 0x00;
    image[0x7FFD] = 0x80;
    image[0x1000] = 0x42;
    mm4_hardware_reset(image);
    EXPECT_EQ(mm4_machine().core.cpu.PC, 0x8000);
    EXPECT_EQ(mm4_machine().core.cpu.cycles, 8u);
    // The first NMI falls at cycle 8192 counted from zero, not 8192 cycles after the 8 already
    // spent by the reset.
    EXPECT_EQ(mm4_machine().nmi.next_nmi, 8192u);
    EXPECT_EQ(Mm4Bus::read(0x9000), 0x42);
    EXPECT_EQ(Mm4Bus::read(0x4000), 0xFF);
    EXPECT_EQ(Mm4Bus::read(0x7FFF), 0xFF);
    EXPECT_EQ(Mm4Bus::read(0x1FFF), 0x00);
    EXPECT_EQ(mm4_machine().io.column_select, 0xFF);
    // A write to ROM must leave the byte as it was.
    Mm4Bus::write(0x9000, 0);
    EXPECT_EQ(Mm4Bus::read(0x9000), 0x42);
}

}  // namespace
}  // namespace brisel::mm4
