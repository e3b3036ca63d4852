// The Corona's bus: the LCD controller's nibble protocol through the control latch, the key
// and sensor reads through the select latch, the flag and row-8 line, the open addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machines/corona/readers.h"
#include "machines/corona/tests/test_image.h"
#include "toolkit/rules.h"

namespace brisel::corona::test {
namespace {

// Every test works on the one global machine, so SetUp powers it on afresh. Tests call it again
// between cases, or after changing image_, to drop the latches and counters left by earlier
// writes.
class CoronaBus : public ::testing::Test {
  protected:
    void SetUp() override { power_on(image_); }
    CorIo& io() { return cor_machine().io; }
    const CorBus& bus() { return cor_machine().core.bus; }
    // One nibble clocked the firmware's way: data in the select latch, then bit 2 rising.
    void clock(uint8_t nibble) {
        // The nibble sits in the upper four bits, so 9 is written as 0x98; bit 3 keeps every key
        // row and file deselected. The control latch ends at 0, which lets the next call make a
        // new rising edge.
        bus().write(0x6000, static_cast<uint8_t>(nibble << 4 | 0x08));
        bus().write(0x6600, 0x04);
        bus().write(0x6600, 0x00);
    }
    TestImage image_;
};

// The setup leaves bit 2 low, so the first 0x04 of a case is an edge. A repeated 0x04 is not: the
// first case ends with the counter at 2, the second, with a 0x00 between, at 3.
TEST_F(CoronaBus, ClockBitClocksOnItsRisingEdgeOnly) {
    struct Case {
        const char* name;
        std::vector<uint8_t> control_writes;
        int nibbles;
    };
    const Case cases[] = {
        {"two writes with bit 2 set", {0x04, 0x04}, 1},
        {"set, clear, set", {0x04, 0x00, 0x04}, 2},
        {"falling and steady", {0x00, 0x00}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        bus().write(0x6000, 0x18);  // command nibble 1: each clocked data nibble moves the counter
        bus().write(0x6600, 0x04);
        bus().write(0x6600, 0x00);
        ASSERT_EQ(io().nibble_counter, 1);
        for (uint8_t v : c.control_writes) bus().write(0x6600, v);
        EXPECT_EQ(io().nibble_counter, 1 + c.nibbles) << c.name;
    }
}

// Each command fills its own area from its first cell, and the counter returns to 0 after the last
// nibble. Command 2, for example, takes 9 nibbles into cells 16 to 24.
TEST_F(CoronaBus, CommandsTakeTheirNibbleCountsIntoTheirAreas) {
    struct Case {
        uint8_t command;
        int count;
        int first;
    };
    for (const Case c : {Case{1, 9, 0}, Case{2, 9, 16}, Case{3, 1, 32}, Case{4, 12, 48}}) {
        SetUp();
        clock(c.command);
        // Values start at 5 so that a stored nibble differs from its index and, up to the
        // eleventh, from cleared memory; the twelfth wraps to 0.
        for (int i = 0; i < c.count; ++i) clock(static_cast<uint8_t>((i + 5) & 0x0F));
        EXPECT_EQ(io().nibble_counter, 0) << int{c.command};
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(io().lcd_memory[c.first + i], (i + 5) & 0x0F);
        clock(0x0F);  // the next nibble is a command again: no data stored
        EXPECT_EQ(io().lcd_command, 0x0F);
        // The cell just past the area shows that the extra nibble was not stored as data.
        EXPECT_EQ(io().lcd_memory[c.first + c.count], 0);
    }
}

TEST_F(CoronaBus, FlagFromHighCommandsAndLcdResetWhichAlsoEndsACommand) {
    EXPECT_EQ(bus().read(0x2600), 0x80);  // row 8 held at 1, flag clear
    // Command 9 takes no data nibbles, so the counter stays at 0, and it raises the flag, seen as
    // bit 0x20 beside the row-8 bit.
    clock(9);
    EXPECT_EQ(io().nibble_counter, 0);
    EXPECT_EQ(bus().read(0x2600), 0xA0);
    SetUp();
    // Command 1 expects nine nibbles and gets one, so the write to 0x6200 lands in the middle of a
    // command. Without the reset, the later 2 would be stored as data and lcd_command would remain
    // 1.
    clock(1);
    clock(3);
    bus().write(0x6200, 0x55);
    EXPECT_EQ(io().nibble_counter, 0);
    EXPECT_EQ(io().lcd_flag, 1);
    clock(2);
    EXPECT_EQ(io().lcd_command, 2) << "after the reset the nibble is a command";
}

// Sensors read inverted: file a holds 0xC3 for ranks 1, 2, 7 and 8, which gives 0x3C. Keys read
// upright, and the pressed key of row 4 appears as 0x20. Select 0xF4 reads the same as 0x04,
// because the upper nibble plays no part in choosing a row.
TEST_F(CoronaBus, KeysAndSensorsThroughTheSelectLatch) {
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    for (int sq = 0; sq < 64; ++sq)
        if (start.squares[sq] != 0)
            io().sensors[sq & 7] = static_cast<uint8_t>(io().sensors[sq & 7] | 1u << (sq >> 3));
    io().key_rows[4] = 1;  // PLAY
    struct Case {
        uint8_t select;
        uint16_t address;
        int value;
    };
    const Case cases[] = {
        {0x00, 0x2400, 0x3C},  // file a: ranks 1, 2, 7, 8 occupied read 0
        {0x03, 0x2400, 0x3C}, {0x04, 0x6600, 0x20}, {0xF4, 0x6600, 0x20},
        {0x05, 0x6600, 0x00}, {0x08, 0x6600, 0x00},  // bit 3: no row, no file
        {0x0C, 0x2400, 0xFF}, {0x04, 0x3800, 0xFF}, {0x04, 0x7FFF, 0xFF},
    };
    for (const Case& c : cases) {
        bus().write(0x6000, c.select);
        EXPECT_EQ(bus().read(c.address), c.value) << std::hex << int{c.select} << " " << c.address;
    }
}

TEST_F(CoronaBus, BankBitsSwitchTheWindowAndRaiseTheExitRequestOnlyOnAChange) {
    // The byte goes into the image first and the second SetUp loads it; reading 0x12 in the window
    // later proves that bank 1 is showing.
    image_.put(1, 0x8000, {0x12});
    SetUp();
    CorMachine& m = cor_machine();
    bus().write(0x6600, 0x04);  // bank 0 kept, a nibble clocked
    EXPECT_EQ(m.block.exit_request, 0u);
    EXPECT_EQ(io().nibble_counter, 0);
    EXPECT_EQ(io().lcd_command, 0);
    // Loads nibble 1 while the control bits are steady, so that lcd_command turning 1 can only
    // come from the later rising edge.
    bus().write(0x6000, 0x18);
    bus().write(0x6600, 0x01);  // bank 1, bit 2 falling: no nibble
    bus().write(0x6600, 0x05);  // bank 1 kept, rising: the nibble
    EXPECT_EQ(m.bank, 1);
    EXPECT_EQ(m.block.memory[0x8000], 0x12);
    EXPECT_EQ(m.block.bank_offset, kBankOffsetOne);
    EXPECT_EQ(m.block.exit_request, 1u);
    EXPECT_EQ(io().lcd_command, 1);
    EXPECT_EQ(io().control_latch, 0x05);
    // Cleared by hand, so that a new request from the next write would be visible.
    m.block.exit_request = 0;
    bus().write(0x6600, 0x01);
    EXPECT_EQ(m.block.exit_request, 0u) << "the same bank raises nothing";
    bus().write(0x8000, 0x77);
    EXPECT_EQ(m.block.memory[0x8000], 0x12) << "writes to the ROM window are dropped";
}

// Row 2 gets the same four patterns in reverse order, so swapped rows or digits would fail on any
// text that is not a palindrome.
TEST_F(CoronaBus, RowsReadThroughTheSegmentTable) {
    struct Case {
        uint8_t patterns[4];
        const char* text;
    };
    const Case cases[] = {
        {{0x38, 0x79, 0x00, 0x06}, "LE 1"},
        {{0x6D, 0x79, 0x78, 0x00}, "5Et "},
        {{0x86, 0x01, 0x53, 0x7A}, "1??K"},  // bit 7 ignored; 0x01 unknown; 0x53 the '?' pattern
        {{0x79, 0x5B, 0x79, 0x66}, "E2E4"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            // Each pattern is split into two cells, high nibble first: 0x86 is stored as 8 and 6,
            // and reads as "1" once bit 7 is dropped.
            io().lcd_memory[1 + 2 * i] = c.patterns[i] >> 4;
            io().lcd_memory[2 + 2 * i] = c.patterns[i] & 0x0F;
            io().lcd_memory[17 + 2 * i] = c.patterns[3 - i] >> 4;
            io().lcd_memory[18 + 2 * i] = c.patterns[3 - i] & 0x0F;
        }
        char row1[kRowRoom], row2[kRowRoom];
        cor_read_afficheur(row1, row2);
        EXPECT_STREQ(row1, c.text);
        const std::string text(c.text);
        const std::string reversed(text.rbegin(), text.rend());
        EXPECT_EQ(std::string(row2), reversed);
    }
}

}  // namespace
}  // namespace brisel::corona::test
