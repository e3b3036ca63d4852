// The bus: the buffer's offset rule with its wrap at 0xFFFFFF, byte-wise wide accesses at
// the buffer's edges, the ports, the E-clock wait of the interrupt acknowledge, and the
// spare interface (peeks, the IRQ 5 line, the instruction hook).
#include <gtest/gtest.h>

#include "machines/amsterdam/tests/machine_state.h"
#include "machines/amsterdam/tests/test_machine.h"

namespace brisel::amsterdam::test {
namespace {

// Drives the emulated bus directly and checks what reads, writes and peeks return and which device
// fields they change. The fixture powers the machine on and plants distinct bytes at the ends of
// RAM and ROM, so that a wide access off by one byte shows in the value. The port tests set or
// read ams_devices around a bus access. The last three tests do without the fixture, call power_on
// themselves and, for the acknowledge, place the clock through cycles_granted and
// cycles_remaining.
class AmsBus : public ::testing::Test {
  protected:
    void SetUp() override {
        power_on();
        ams_memory[0x3FFE] = 0xA1;  // last two RAM bytes
        ams_memory[0x3FFF] = 0xB2;
        // ROM follows RAM in the buffer: address 0 is index 0x4000, right after 0xFFFFFF at
        // 0x3FFF. The bytes 00 FF FF FE therefore continue A1 B2.
        rom_words(0, {0x00FF, 0xFFFE});
        rom_words(0xFFFE, {0xC3D4});  // last ROM word
    }
};

TEST_F(AmsBus, WideReadsAcrossTheBufferEdges) {
    struct Case {
        const char* what;
        uint32_t address;
        int width;
        uint32_t want;
    };
    const Case kCases[] = {
        {"16 at 0xFFFFFF: last RAM byte, first ROM byte", 0xFFFFFF, 16, 0xB200},
        {"32 at 0xFFFFFE: two RAM bytes then ROM 0, 1", 0xFFFFFE, 32, 0xA1B200FF},
        {"32 at 0x00FFFE: last ROM word, unmapped zeros", 0x00FFFE, 32, 0xC3D40000},
        {"16 at 0x00FFFF: last ROM byte, unmapped", 0x00FFFF, 16, 0xD400},
        {"8 at 0x01FFFFFE: bits 24-31 ignored", 0x01FFFFFE, 8, 0xA1},
        {"8 at 0x800021: ports answer at one address", 0x800021, 8, 0},
        {"8 at 0x800041", 0x800041, 8, 0},
        {"16 at 0x800010: line-select port reads 0", 0x800010, 16, 0},
    };
    // Both access sets must give the same value, or a game would depend on whether its code runs
    // translated or interpreted.
    for (const Case& c : kCases) {
        uint32_t got = c.width == 8    ? ams_read8(c.address)
                       : c.width == 16 ? ams_read16(c.address)
                                       : ams_read32(c.address);
        EXPECT_EQ(got, c.want) << c.what;
        uint32_t xlate = c.width == 8    ? ams_xlate_read8(c.address)
                         : c.width == 16 ? ams_xlate_read16(c.address)
                                         : ams_xlate_read32(c.address);
        EXPECT_EQ(xlate, c.want) << "translated-code set: " << c.what;
    }
}

TEST_F(AmsBus, WideWritesTouchEachByteOnce) {
    ams_write16(0xFFFFFF, 0x1234);  // high byte to the last RAM byte, low byte on ROM: dropped
    EXPECT_EQ(ams_memory[0x3FFF], 0x12);
    // ROM byte 0 was already 0x00; a write that got through would have left 0x34.
    EXPECT_EQ(ams_memory[0x4000], 0x00);
    ams_write32(0x00FFFE, 0xFFFFFFFF);  // ROM and unmapped: nothing changes
    EXPECT_EQ(ams_read16(0xFFFE), 0xC3D4u);

    ams_write16(kLedPort, 0x1234);  // low byte goes to 0x800009, unmapped
    EXPECT_EQ(ams_devices.led_data, 0x12);
    EXPECT_EQ(ams_devices.inversion_latch, 0);

    // Had both bytes been shifted in, the register would read 0xBBAA0000.
    ams_xlate_write16(kLcdPort, 0xAABB);  // the shift register sees the high byte only
    EXPECT_EQ(ams_devices.lcd_register, 0xAA000000u);
}

TEST_F(AmsBus, LcdShiftRegisterKeepsTheLatestByteOnTop) {
    // Each write moves the register down eight bits and puts the new byte in bits 24-31:
    // 0x11000000, 0x22110000, 0x33221100, 0x44332211. A fifth byte pushes the oldest, 0x11, out.
    for (uint32_t b : {0x11u, 0x22u, 0x33u, 0x44u}) ams_write8(kLcdPort, b);
    EXPECT_EQ(ams_devices.lcd_register, 0x44332211u);
    ams_write32(kLcdPort - 2, 0x00005566);  // bytes at 0x800000..3: only 0x800002 shifts
    EXPECT_EQ(ams_devices.lcd_register, 0x55443322u);
}

TEST_F(AmsBus, LedPortLatchesAddressBit7AndPicksTheKeyByte) {
    ams_devices.keys[0] = 0x21;
    ams_devices.keys[1] = 0x84;
    EXPECT_EQ(ams_read8(kKeyPort), 0x21u);
    // Address 0x800088 is the LED port with bit 7 set, so the latch becomes 1 and the key port
    // answers with keys[1]. The data byte plays no part in the choice.
    ams_write8(0x800088, 0);
    EXPECT_EQ(ams_devices.inversion_latch, 1);
    EXPECT_EQ(ams_read8(kKeyPort), 0x84u);
    ams_write8(0x800010, 0xFF);
    EXPECT_EQ(ams_read8(kKeyPort), 0x84u);  // only an LED write changes the latch
    ams_write8(kLedPort, 0);
    EXPECT_EQ(ams_read8(kKeyPort), 0x21u);
}

TEST_F(AmsBus, LedAccumulatorOrsBytesPerSelectedLine) {
    ams_write8(kLinePort, 0xFF);  // no line selected
    ams_write8(kLedPort, 0x0F);
    EXPECT_EQ(ams_devices.led_data, 0x0F);
    for (uint8_t b : ams_devices.led_accumulator) EXPECT_EQ(b, 0);
    // Lines are selected by zero bits: 0xFA is 11111010, so bits 0 and 2 select. Both lines then
    // gather 0x30 | 0x01 = 0x31, while the earlier 0x0F is missing because no line was selected
    // when it was written.
    ams_write8(kLinePort, 0xFA);  // lines 0 and 2
    ams_write8(0x800088, 0x30);
    ams_write8(kLedPort, 0x01);
    EXPECT_EQ(ams_devices.led_accumulator[0], 0x31);
    EXPECT_EQ(ams_devices.led_accumulator[2], 0x31);
    EXPECT_EQ(ams_devices.led_accumulator[1], 0);
}

TEST_F(AmsBus, SensorsReadThroughTheSelectedLines) {
    struct Case {
        uint8_t select;
        uint32_t want;
    };
    ams_devices.sensors[0] = 0x81;
    ams_devices.sensors[1] = 0x18;
    ams_devices.sensors[7] = 0xF0;
    const Case kCases[] = {{0xFF, 0xFF}, {0xFE, 0x7E}, {0xFD, 0xE7},
                           {0xFC, 0x66}, {0x7F, 0x0F}, {0x00, 0x00}};
    for (const Case& c : kCases) {
        ams_write8(kLinePort, c.select);
        EXPECT_EQ(ams_read8(kSensorPort), c.want) << "select " << int(c.select);
    }
}

TEST_F(AmsBus, PeeksReadAsTheCoreAndChangeNothing) {
    ams_devices.column_select = 0xFE;
    ams_devices.sensors[0] = 0x0F;
    ams_devices.keys[0] = 0x42;
    const uint32_t kAddresses[] = {0xFFC000,    0xFFFFFE, 0xFFFFFF, 0x00FFFE, 0x01FFC000,
                                   kSensorPort, kKeyPort, kLcdPort, 0x123456};
    // Taken before the loop, so the comparison at the end covers the ordinary reads as well as the
    // peeks.
    MachineState before = MachineState::now();
    for (uint32_t a : kAddresses) {
        EXPECT_EQ(ams_peek8(a), ams_read8(a)) << std::hex << a;
        EXPECT_EQ(ams_peek16(a), ams_read16(a)) << std::hex << a;
        EXPECT_EQ(ams_peek32(a), ams_read32(a)) << std::hex << a;
    }
    EXPECT_EQ(ams_peek32(0xFFFFFE), 0xA1B200FFu);
    EXPECT_EQ(ams_peek8(kSensorPort), 0xF0u);
    EXPECT_EQ(MachineState::now().difference(before), "");
}

TEST(AmsSpareInterface, Irq5LineAndInstructionHook) {
    power_on();
    ams_set_irq5(1);
    EXPECT_EQ(ams_cpu.state.int_level, 5u);
    EXPECT_EQ(ams_cpu.state.pc, 0x1000u);  // nothing is taken here
    EXPECT_EQ(ams_run.irq5_raised, 0u);    // the slice loop's flag is its own
    ams_set_irq5(0);
    EXPECT_EQ(ams_cpu.state.int_level, 0u);
    EXPECT_EQ(ams_cpu.state.nmi_pending, 0u);
    MachineState before = MachineState::now();
    ams_instruction_hook();
    EXPECT_EQ(MachineState::now().difference(before), "");
}

TEST(AmsInterruptAcknowledge, WaitsForTheEClock) {
    struct Case {
        uint64_t t;
        uint32_t want;
    };
    // The wait is the one number from 5 to 14 that brings t to a cycle ending in 1. From t = 6, 5
    // cycles reach 11; from t = 7, 4 would be too short, so it takes 14 and reaches 21.
    const Case kCases[] = {{0, 11}, {1, 10}, {6, 5}, {7, 14}, {239966, 5}, {240001, 10}};
    for (const Case& c : kCases) {
        power_on();
        // The current cycle is cycles_granted less cycles_remaining, so this pair puts the clock
        // at c.t.
        ams_run.cycles_granted = c.t + 1000;
        ams_cpu.cycles_remaining = 1000;
        ams_cpu.state.int_level = 5;
        ams_run.irq5_raised = 1;
        EXPECT_EQ(ams_int_ack(5), cpu68k::kAutovector);
        EXPECT_EQ(1000 - ams_cpu.cycles_remaining, static_cast<int32_t>(c.want)) << "t = " << c.t;
        EXPECT_EQ((c.t + c.want) % 10, 1u);
        // The acknowledge itself drops the line and clears the slice loop's flag, which lets a
        // later slice raise IRQ 5 again.
        EXPECT_EQ(ams_cpu.state.int_level, 0u);
        EXPECT_EQ(ams_run.irq5_raised, 0u);
    }
}

TEST(AmsInterruptAcknowledge, CountsTheRunningInstructionsCost) {
    power_on();
    ams_run.cycles_granted = 1000;
    ams_cpu.cycles_remaining = 1000;  // t = 0
    ams_cpu.state.ir = 0x027C;        // ANDI #imm,SR: 20 cycles, not yet charged
    // Marks the opcode in ir as still running, so its 20 cycles count towards t although
    // cycles_remaining does not show them yet.
    ams_run.in_instruction = 1;
    ams_int_ack(5);
    EXPECT_EQ(1000 - ams_cpu.cycles_remaining, 11);  // t = 20, like t = 0
    ams_run.in_instruction = 0;
    ams_cpu.cycles_remaining = 1000;
    ams_run.cycles_granted = 1006;  // t = 6
    ams_int_ack(5);
    EXPECT_EQ(1000 - ams_cpu.cycles_remaining, 5);
}

}  // namespace
}  // namespace brisel::amsterdam::test
