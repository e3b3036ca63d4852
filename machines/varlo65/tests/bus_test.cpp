// The board bus as the firmware sees it: key matrix, sensor port, LCD latch, LEDs, and the
// read-only module and ROM; the routines of translated code give the same answers.
#include <gtest/gtest.h>

#include <cstring>

#include "machines/varlo65/bus.h"
#include "machines/varlo65/machine.h"

namespace brisel::varlo65 {
namespace {

struct VarloBus : ::testing::Test {
    machines::Mm4IoState& io = g_varlo.io;
    void SetUp() override {
        std::memset(g_varlo.memory, 0, sizeof g_varlo.memory);
        std::memset(g_varlo.memory + kModuleBase, 0xA5, kModuleSize);
        std::memset(g_varlo.memory + kRomBase, 0x5A, kRomSize);
        machines::mm4_io_power_on(io);
    }
    // Every read answers alike through the bus and the translated-code routine.
    int read(uint16_t a) {
        const int bus = varlo_bus_read(a);
        EXPECT_EQ(bus, varlo_xlate_read(a)) << std::hex << a;
        return bus;
    }
};

TEST_F(VarloBus, KeyRowsAnswerOnBit7ByControlBit7AndColumnMirror) {
    io.key_rows[0] = 0x20;
    EXPECT_EQ(read(0x2C05), 0x7F);
    EXPECT_EQ(read(0x2C0D), 0x7F);  // the same column, 8 addresses on
    EXPECT_EQ(read(0x2C04), 0xFF);
    varlo_bus_write(0x3407, 0x80);
    EXPECT_EQ(read(0x2C05), 0xFF);  // now row 1
    io.key_rows[1] = 0x20;
    EXPECT_EQ(read(0x2FFD), 0x7F);
    varlo_bus_write(0x3407, 0x00);
    io.key_rows[0] = 0x21;
    EXPECT_EQ(read(0x2C00), 0x7F);
    EXPECT_EQ(read(0x2C05), 0x7F);
    EXPECT_EQ(read(0x2C01), 0xFF);
}

TEST_F(VarloBus, SensorPortReadsTheSelectedColumnsInverted) {
    for (int i = 0; i < 8; ++i) io.sensors[i] = static_cast<uint8_t>(1u << i);
    struct Case {
        uint8_t select;
        int expected;
    } cases[] = {{0xFF, 0xFF}, {0xFE, 0xFE}, {0xFD, 0xFD}, {0x00, 0x00}, {0xFC, 0xFC}};
    for (const Case& c : cases) {
        varlo_bus_write(0x2800, c.select);
        EXPECT_EQ(read(0x3000), c.expected) << int(c.select);
        EXPECT_EQ(read(0x33FF), c.expected) << int(c.select);
    }
}

TEST_F(VarloBus, UndecodedAndOutputBlocksReadFFAndNeverFallThroughToMemory) {
    for (uint16_t a : {0x2000, 0x23FF, 0x2400, 0x2800, 0x2BFF, 0x3400, 0x3800, 0x3C00, 0x3FFF})
        EXPECT_EQ(read(a), 0xFF);
    varlo_bus_write(0x2C00, 0x55);
    EXPECT_EQ(read(0x2C00), 0xFF);
    varlo_bus_write(0x2000, 0x12);
    EXPECT_EQ(read(0x2000), 0xFF);
    EXPECT_EQ(g_varlo.memory[0x2000], 0);
    EXPECT_EQ(g_varlo.memory[0x2C00], 0);
}

TEST_F(VarloBus, ModuleAndRomAreReadOnlyRamIsWritten) {
    for (uint16_t a : {0x4000, 0x7FFF, 0x8000, 0xFFFF}) {
        const int before = read(a);
        varlo_bus_write(a, 0x11);
        varlo_xlate_write(a, 0x22);
        EXPECT_EQ(read(a), before);
    }
    varlo_bus_write(0x1FFF, 0x33);
    EXPECT_EQ(read(0x1FFF), 0x33);
    varlo_xlate_write(0x0000, 0x44);
    EXPECT_EQ(read(0x0000), 0x44);
}

TEST_F(VarloBus, LcdLatchesAtEachChangeOfControlBit7) {
    for (uint8_t v : {1, 2, 3, 4, 5}) varlo_bus_write(0x2000, v);  // the fifth replaces the first
    varlo_bus_write(0x3407, 0x80);
    EXPECT_EQ(io.lcd_shown[0], 5);
    EXPECT_EQ(io.lcd_shown[1], 2);
    io.lcd_shown[0] = 0;
    varlo_bus_write(0x3407, 0x80);  // no change of phase: no latch
    EXPECT_EQ(io.lcd_shown[0], 0);
    varlo_bus_write(0x2000, 0x0F);  // shifted in complemented while the phase is 1
    EXPECT_EQ(io.lcd_buffer[1], 0xF0);
    varlo_bus_write(0x3400, 0x80);  // control bit 0, not the LCD
    EXPECT_EQ(io.control_latch, 0x81);
    varlo_bus_write(0x3407, 0x7F);  // only bit 7 of the value counts
    EXPECT_EQ(io.control_latch, 0x01);
    EXPECT_EQ(io.lcd_phase, 0);
}

TEST_F(VarloBus, LedDataLightsOnlySelectedColumns) {
    varlo_bus_write(0x2400, 0x81);  // no column selected
    for (uint8_t a : io.led_seen) EXPECT_EQ(a, 0);
    varlo_bus_write(0x2800, 0xFA);  // columns 0 and 2 selected afterwards
    EXPECT_EQ(io.led_seen[0], 0x81);
    EXPECT_EQ(io.led_seen[1], 0);
    EXPECT_EQ(io.led_seen[2], 0x81);
    varlo_bus_write(0x2400, 0x10);
    EXPECT_EQ(io.led_seen[0], 0x91);
}

}  // namespace
}  // namespace brisel::varlo65
