/*
 * Exercises the bus alone, with no processor running. The bus works through pointers into the
 * fixture, so the tests set inputs and check effects directly in the fixture's memory, io block
 * and pending flag. Together they cover RAM, the I/O port, the unmapped ranges and ROM.
 */
#include "machines/victoria/bus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace brisel::victoria {
namespace {

struct BusFixture : ::testing::Test {
    // Must stay declared before bus: members are built in declaration order, and memory.data() is
    // read while bus is built.
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);
    uint64_t irq_pending = 0;
    VicIo io{};
    VicBus bus{memory.data(), &irq_pending, &io};
};

TEST_F(BusFixture, WriteSelectsColumnFromTheLowAddressBits) {
    struct Case {
        uint16_t address;
        int column;
    };
    // With address bit 3 clear, the low three bits give the column; with it set, only bit 0 still
    // counts. So 0x100A gives 8, 0x100B gives 9 and 0x17F3 gives 3.
    const Case cases[] = {{0x1000, 0}, {0x1001, 1}, {0x1005, 5}, {0x1007, 7}, {0x1008, 8},
                          {0x100A, 8}, {0x100C, 8}, {0x100E, 8}, {0x1009, 9}, {0x100B, 9},
                          {0x100D, 9}, {0x100F, 9}, {0x1010, 0}, {0x17F3, 3}};
    uint8_t value = 1;
    for (const Case& c : cases) {
        // Raised again for each case because the previous write cleared it. The value also changes
        // each time, so an LED byte left by an earlier case on the same column cannot pass.
        irq_pending = 1;
        bus.write(c.address, value);
        EXPECT_EQ(io.column_latch, c.column) << std::hex << c.address;
        EXPECT_EQ(io.leds[c.column], value) << std::hex << c.address;
        EXPECT_EQ(irq_pending, 0u) << std::hex << c.address;
        ++value;
    }
}

TEST_F(BusFixture, PortReadsTheComplementOfTheSelectedInput) {
    EXPECT_EQ(bus.read(0x1000), 0xFF);  // latch 0, no key held
    EXPECT_EQ(bus.read(0x17FF), 0xFF);
    // All files hold the same byte, so this loop proves the complement (0xC3 reads as 0x3C) but
    // not which file a latch selects; the next test does that.
    std::memset(io.sensors, 0xC3, sizeof io.sensors);
    for (uint16_t latch = 1; latch <= 8; ++latch) {
        bus.write(0x1000 + latch, 0);
        EXPECT_EQ(bus.read(0x1234), 0x3C) << latch;
    }
    io.key_lines[1] = 0x20;
    bus.write(0x1009, 0);
    EXPECT_EQ(bus.read(0x1000), 0xDF);
    io.key_lines[0] = 0x02;
    bus.write(0x1000, 0);
    EXPECT_EQ(bus.read(0x1000), 0xFD);
}

// Latch n reads sensors[8 - n]. Latch 7 therefore reads the empty sensors[1] and gives 0xFF, while
// latch 8 reads a8's bit 0x80 as 0x7F.
TEST_F(BusFixture, LatchOneReadsFileHAndLatchEightFileA) {
    io.sensors[7] = 0x01;  // h1
    io.sensors[0] = 0x80;  // a8
    bus.write(0x1001, 0);
    EXPECT_EQ(bus.read(0x1000), 0xFE);
    bus.write(0x1008 - 1, 0);  // latch 7 reads file b
    EXPECT_EQ(bus.read(0x1000), 0xFF);
    // Latch 8 is reached through bit 3: 0x1008 would be column 8, which reads file a.
    bus.write(0x1008, 0);
    EXPECT_EQ(bus.read(0x1000), 0x7F);
}

TEST_F(BusFixture, ReadClearsIrqPendingAndLeavesTheLatch) {
    bus.write(0x1003, 0x55);
    irq_pending = 1;
    (void)bus.read(0x1400);
    EXPECT_EQ(irq_pending, 0u);
    EXPECT_EQ(io.column_latch, 3);
    EXPECT_EQ(io.leds[3], 0x55);
}

TEST_F(BusFixture, UnmappedRangesAndRomIgnoreWritesAndKeepIrqPending) {
    memory[0x8000] = 0x78;
    memory[0xFFFF] = 0xFF;
    io.column_latch = 4;
    irq_pending = 1;
    EXPECT_EQ(bus.read(0x1800), 0x00);
    EXPECT_EQ(bus.read(0x3FFF), 0x00);
    // The backing memory is zero here, so 0xFF can only come from the bus itself.
    EXPECT_EQ(bus.read(0x4000), 0xFF);
    EXPECT_EQ(bus.read(0x7FFF), 0xFF);
    EXPECT_EQ(bus.read(0x8000), 0x78);
    bus.write(0x1800, 0x11);
    bus.write(0x8000, 0x11);
    bus.write(0xFFFF, 0x11);
    EXPECT_EQ(memory[0x8000], 0x78);
    EXPECT_EQ(memory[0xFFFF], 0xFF);
    EXPECT_EQ(memory[0x1800], 0x00);
    EXPECT_EQ(io.column_latch, 4);
    // Still 1 after every access above: only the port acknowledges the interrupt.
    EXPECT_EQ(irq_pending, 1u);
}

// 0x0FFF is the last RAM address; one higher is already the I/O port.
TEST_F(BusFixture, RamBelow0x1000IsReadAndWrittenInPlace) {
    bus.write(0x0000, 0x12);
    bus.write(0x0FFF, 0x34);
    EXPECT_EQ(bus.read(0x0000), 0x12);
    EXPECT_EQ(bus.read(0x0FFF), 0x34);
    EXPECT_EQ(memory[0x0FFF], 0x34);
}

}  // namespace
}  // namespace brisel::victoria
