// The Forte A bus: key matrix and sensor reads, the exact memory map, LED accumulation and
// the IRQ entry.
#include "machines/fortea/bus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machines/fortea/machine.h"

namespace brisel::fortea {
namespace {

// The 0x5A fill tells a byte taken from memory from the 0 of an unmodelled address. The bus is
// declared last because it takes the addresses of the other two members.
struct BusFixture : ::testing::Test {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0x5A);
    FaIo io{};
    FaBus bus{memory.data(), &io};
};

TEST_F(BusFixture, KeyAndSensorReads) {
    struct Case {
        const char* what;
        int key;     // key code held, or -1
        int square;  // square pressed, or -1
        uint8_t select;
        uint16_t address;
        uint8_t expected;
    };
    // Lines are active low: a pressed contact clears its bit. Key 14 sits in column 14 >> 1 = 7 on
    // the even side and clears bit 6; odd codes clear bit 7. Squares run backwards both ways: e2
    // is rank index 1, file index 4, so select bit 7 - 1 = 6 (0x40) and data bit 7 - 4 = 3, giving
    // 0xF7.
    const Case cases[] = {
        {"nothing selected, key held", 14, -1, 0x00, kKeyLatch, 0xFF},
        {"nothing selected, square held", -1, 12, 0x00, kLedLatch, 0xFF},
        {"key 14 in column 7", 14, -1, 0x80, kKeyLatch, 0xBF},
        {"key 1 in column 0", 1, -1, 0x01, kKeyLatch, 0x7F},
        {"key 14, other column", 14, -1, 0x40, kKeyLatch, 0xFF},
        {"e2 with rank 2 selected", -1, 12, 0x40, kLedLatch, 0xF7},
        {"e2 with rank 3 selected", -1, 12, 0x20, kLedLatch, 0xFF},
        {"a8 with rank 8 selected", -1, 56, 0x01, kLedLatch, 0x7F},
        {"h1 with every rank selected", -1, 7, 0xFF, kLedLatch, 0xFE},
    };
    for (const Case& c : cases) {
        // Assigned in place, so the bus keeps its pointer while the previous case's contacts and
        // latches are cleared.
        io = FaIo{};
        if (c.key >= 0) io.keys[c.key >> 1] = static_cast<uint8_t>(1 << (c.key & 1));
        if (c.square >= 0) io.sensors[c.square >> 3] = static_cast<uint8_t>(1 << (c.square & 7));
        bus.write(kKeyLatch, c.select);
        EXPECT_EQ(bus.read(c.address), c.expected) << c.what;
    }
}

TEST_F(BusFixture, EveryPressedSquareOfEveryRankPullsItsFileWithAllRanksSelected) {
    io.sensors[0] = 0x01;  // a1
    io.sensors[5] = 0x10;  // e6
    io.sensors[7] = 0x80;  // h8
    bus.write(kKeyLatch, 0xFF);
    EXPECT_EQ(bus.read(kLedLatch), static_cast<uint8_t>(~(0x80 | 0x08 | 0x01)));
}

TEST_F(BusFixture, UnmodelledAddressesReadZeroAndIgnoreWrites) {
    // 0x1E01 shows that a latch answers at its exact address only, not across its page.
    for (uint16_t a : {0x1E01, 0x1C00, 0x1FFF, 0x1000}) EXPECT_EQ(bus.read(a), 0) << std::hex << a;
    const std::vector<uint8_t> before = memory;
    for (uint16_t a : {0x1C00, 0x1D00, 0x1FFF, 0x2000, 0xFFFF}) bus.write(a, 0x33);
    EXPECT_EQ(memory, before);
    EXPECT_EQ(io.latch_1e00, 0);
    EXPECT_EQ(io.latch_1f00, 0);
    // The last RAM byte; 0x1000 just above already reads 0.
    bus.write(0x0FFF, 0x44);
    EXPECT_EQ(memory[0x0FFF], 0x44);
    EXPECT_EQ(bus.read(0x0FFF), 0x44);
    EXPECT_EQ(bus.read(0x2000), 0x5A);  // ROM reads the image
}

TEST_F(BusFixture, LedAccumulatorsKeepWhatWasLatched) {
    bus.write(kKeyLatch, 0x24);
    // Bits 4 to 6 enable groups 0 to 2, so 0x70 puts the key latch's pattern into all three.
    bus.write(kLedLatch, 0x70);
    for (int g = 0; g < kLedGroups; ++g) EXPECT_EQ(io.led_acc[g], 0x24) << g;
    bus.write(kLedLatch, 0x00);
    bus.write(kKeyLatch, 0x81);
    for (int g = 0; g < kLedGroups; ++g) EXPECT_EQ(io.led_acc[g], 0x24) << g;
    // Group 1 adds the pattern now latched to what it had: 0x24 | 0x81 = 0xA5. The others keep
    // 0x24, as the change to 0x81 came while no group was enabled.
    bus.write(kLedLatch, 0x20);  // group 1 only
    EXPECT_EQ(io.led_acc[0], 0x24);
    EXPECT_EQ(io.led_acc[1], 0xA5);
    EXPECT_EQ(io.led_acc[2], 0x24);
}

TEST(FaIrq, PushesThroughTheStackPageAndWraps) {
    struct Case {
        uint8_t s, p;
        uint16_t stores[3];
        uint8_t pushed_p;
        uint8_t s_after, p_after;
    };
    const Case cases[] = {
        {0x01, 0x3B, {0x0101, 0x0100, 0x01FF}, 0x2B, 0xFE, 0x37},
        {0xFD, 0xCA, {0x01FD, 0x01FC, 0x01FB}, 0xEA, 0xFA, 0xC6},
    };
    FaMachine& m = fa_machine();
    for (const Case& c : cases) {
        std::memset(m.mem, 0, sizeof m.mem);
        m.mem[0xFFFE] = 0x34;
        m.mem[0xFFFF] = 0x12;
        m.core.cpu = cpu65::Cpu65Block{};
        m.core.cpu.S = c.s;
        m.core.cpu.P = c.p;
        m.core.cpu.PC = 0xABCD;
        m.core.cpu.cycles = 100;
        m.irq_tick = 9;
        fa_irq();
        EXPECT_EQ(m.mem[c.stores[0]], 0xAB);
        EXPECT_EQ(m.mem[c.stores[1]], 0xCD);
        EXPECT_EQ(m.mem[c.stores[2]], c.pushed_p);
        EXPECT_EQ(m.core.cpu.S, c.s_after);
        EXPECT_EQ(m.core.cpu.P, c.p_after);
        EXPECT_EQ(m.core.cpu.PC, 0x1234);
        EXPECT_EQ(m.core.cpu.cycles, 107u);
        // Entry costs 7 cycles but leaves the tick count alone: finishing a tick belongs to the
        // run loop.
        EXPECT_EQ(m.irq_tick, 9u);
    }
}

}  // namespace
}  // namespace brisel::fortea
