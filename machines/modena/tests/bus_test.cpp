// The Modena's bus and display, and its run loop on small programs: the memory map, the
// three ports, the key and sensor read, the LCD register in both polarities, the NMI every
// 8,192 cycles and the node count at 0x91EB.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machines/modena/display.h"
#include "machines/modena/machine.h"
#include "machines/modena/run_loop.h"

namespace brisel::modena {
namespace {

// A 32 KB image of NOPs with its reset vector, NMI vector and code at emulated addresses.
struct Image {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kRomSize, 0xEA);
    void at(uint16_t address, std::initializer_list<uint8_t> code) {
        for (uint8_t b : code) bytes[static_cast<uint16_t>(address++ - kRomBase)] = b;
    }
    void vectors(uint16_t reset, uint16_t nmi) {
        at(0xFFFA,
           {static_cast<uint8_t>(nmi), static_cast<uint8_t>(nmi >> 8), static_cast<uint8_t>(reset),
            static_cast<uint8_t>(reset >> 8), static_cast<uint8_t>(nmi), static_cast<uint8_t>(nmi >> 8)});
    }
};

// An idle loop at 0x8000 and an NMI routine that returns at once.
void power_on_idle() {
    Image image;
    image.at(0x8000, {0x4C, 0x00, 0x80});  // JMP $8000
    image.at(0x9000, {0x40});              // RTI
    image.vectors(0x8000, 0x9000);
    mod_hardware_reset(image.bytes.data());
}

TEST(ModBus, MemoryMapAndIgnoredWrites) {
    Image image;
    image.at(0x8011, {0x5A});
    image.vectors(0x8000, 0x8000);
    mod_hardware_reset(image.bytes.data());
    const ModMachine& m = mod_machine();
    EXPECT_EQ(m.core.cpu.PC, 0x8000);
    EXPECT_EQ(m.core.cpu.cycles, 8u);
    EXPECT_EQ(m.nmi.next_nmi, 8192u);
    struct Read {
        uint16_t address;
        int value;
    };
    ModBus::write(0x1FFF, 0x77);
    const Read reads[] = {{0x8011, 0x5A}, {0x1FFF, 0x77}, {0x2000, 0xFF}, {0x4000, 0xFF},
                          {0x5000, 0xFF}, {0x6000, 0xFF}, {0x6FFF, 0xFF}, {0x7F00, 0xFF},
                          {0x7FFF, 0xFF}, {0x7000, 0x00}, {0x7EFF, 0x00}};
    for (const Read& r : reads) EXPECT_EQ(ModBus::read(r.address), r.value) << std::hex << r.address;
    // Writes to ROM, to the device area beside the ports and to the input area change nothing.
    const ModIoState before = m.io;
    for (uint16_t a : {0x8011, 0xFFFF, 0x2000, 0x3FFF, 0x4001, 0x5001, 0x6001, 0x7000})
        ModBus::write(a, 0x12);
    EXPECT_EQ(ModBus::read(0x8011), 0x5A);
    EXPECT_EQ(std::memcmp(&before, &m.io, sizeof before), 0);
    EXPECT_EQ(m.block.memory[0x2000], 0);
}

TEST(ModBus, KeysAndSelectedRowsAreOredUnlessControlBitZeroHidesTheKeys) {
    power_on_idle();
    ModIoState& io = mod_machine().io;
    io.key_byte = 0x40;
    io.sensors[0] = 0x01;
    io.sensors[3] = 0x10;
    io.sensors[7] = 0x80;
    struct Case {
        uint8_t column_written;  // 0 bits select rows
        uint8_t control;
        int expected;
    };
    const Case cases[] = {
        {0xFF, 0x00, 0x40},  // no row: the keys alone
        {0xFE, 0x00, 0x41},  // row 0
        {0xF6, 0x00, 0x51},  // rows 0 and 3 and the key
        {0x76, 0x00, 0xD1},  // rows 0, 3 and 7
        {0x77, 0x01, 0x90},  // rows 3 and 7, the keys hidden
        {0xFF, 0x01, 0x00},  // no row, the keys hidden
    };
    for (const Case& c : cases) {
        ModBus::write(kColumnPort, c.column_written);
        ModBus::write(kControlPort, c.control);
        EXPECT_EQ(io.column_byte, static_cast<uint8_t>(~c.column_written));
        EXPECT_EQ(ModBus::read(0x7000), c.expected) << std::hex << int(c.column_written);
        EXPECT_EQ(ModBus::read(0x7ABC), c.expected);
    }
}

TEST(ModDisplay, ShiftRegisterDecodedInBothPolarities) {
    struct Case {
        uint8_t control;
        uint8_t bytes[4];  // written to 0x4000 in this order
        const char* text;
        int point;
    };
    const Case cases[] = {
        {0x00, {0x3F, 0x06, 0x5B, 0x4F}, "3210", 0},
        {0x10, {0xC0, 0xF9, 0xA4, 0xB0}, "3210", 0},  // complemented, polarity 1
        {0x00, {0x00, 0x00, 0x00, 0xBF}, "0   ", 1},  // the point of the last byte written
        {0x10, {0xFF, 0xFF, 0xFF, 0x40}, "0   ", 1},
        {0x00, {0x00, 0x53, 0x7E, 0x00}, " \?\? ", 0},  // not in the table; the '?' pattern
        {0x00, {0x6E, 0x77, 0x38, 0x73}, "PLAy", 0},
        {0x00, {0x00, 0x5C, 0x38, 0x58}, "cLo ", 0},
        {0x00, {0x40, 0x38, 0x5C, 0x39}, "CoL-", 0},
        {0x00, {0x00, 0x6D, 0x3F, 0x73}, "P05 ", 0},
        {0x00, {0x37, 0x79, 0x37, 0x00}, " MEM", 0},
    };
    power_on_idle();
    for (const Case& c : cases) {
        ModBus::write(kControlPort, c.control);
        for (uint8_t b : c.bytes) ModBus::write(kLcdPort, b);
        char text[kDisplayRoom];
        int point = -1;
        mod_read_afficheur(text, &point);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(point, c.point) << c.text;
    }
}

TEST(ModDisplay, EveryPatternOfTheTable) {
    const char* chars = "0123456789ABCDEFGH -PrLnoTMIuUy_htciK?";
    const uint8_t patterns[38] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F,
                                  0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71, 0x3D, 0x76, 0x00, 0x40,
                                  0x73, 0x50, 0x38, 0x54, 0x5C, 0x31, 0x37, 0x30, 0x1C, 0x3E,
                                  0x6E, 0x08, 0x74, 0x78, 0x58, 0x10, 0x7A, 0x53};
    for (int b = 0; b < 128; ++b) {
        char expected = '?';
        for (int i = 0; i < 38 && expected == '?'; ++i)
            if (patterns[i] == b) expected = chars[i];
        char text[kDisplayRoom];
        EXPECT_EQ(mod_decode_lcd(static_cast<uint32_t>(b), 0, text, nullptr), expected) << b;
        EXPECT_EQ(mod_decode_lcd(~static_cast<uint32_t>(b), 1, text, nullptr), expected) << b;
    }
}

TEST(ModRunLoop, NmiEvery8192CyclesWhateverTheIFlagAndNodesCountedAtTheHook) {
    // Reset: SEI, then a loop through STA $0200,Y at 0x91EB (the node hook). NMI: INC $10, RTI.
    Image image;
    image.at(0x8000, {0x78, 0x4C, 0xEB, 0x91});  // SEI; JMP $91EB
    image.at(0x91EB, {0x99, 0x00, 0x02, 0x4C, 0xEB, 0x91});
    image.at(0x9000, {0xE6, 0x10, 0x40});
    image.vectors(0x8000, 0x9000);
    mod_hardware_reset(image.bytes.data());
    mod_select_table(false);
    const uint64_t nodes0 = mod_machine().nmi.node_counter;
    const uint64_t passages0 = mod_machine().nmi.interp_passages;
    mod_run_until(8 + 10 * kNmiPeriod + 100);
    const ModMachine& m = mod_machine();
    EXPECT_EQ(m.block.memory[0x10], 10);
    EXPECT_EQ(m.nmi.next_nmi, 11 * kNmiPeriod);
    EXPECT_GE(m.core.cpu.cycles, 8 + 10 * kNmiPeriod + 100);
    EXPECT_LT(m.core.cpu.cycles, 8 + 10 * kNmiPeriod + 100 + 7);
    // Each pass: STA abs,Y 5 and JMP 3 cycles; every instruction interpreted, one node each.
    const uint64_t nodes = m.nmi.node_counter - nodes0;
    EXPECT_GT(nodes, (10 * kNmiPeriod - 10 * 30) / 8);
    EXPECT_LE(nodes, (10 * kNmiPeriod) / 8 + 1);
    // SEI, the first JMP, two instructions per NMI, and the loop's last JMP when it ran.
    const uint64_t passages = m.nmi.interp_passages - passages0;
    EXPECT_GE(passages, 2 * nodes + 2 * 10 + 1);
    EXPECT_LE(passages, 2 * nodes + 2 * 10 + 2);
    EXPECT_EQ(mod_translated_entries(), 0u);
}

}  // namespace
}  // namespace brisel::modena
