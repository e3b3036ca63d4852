// The front-end operations that need no firmware of their own: the firmware's board in RAM,
// the sensors, key presses, the instantane; the machine runs a small program of the test.
#include <gtest/gtest.h>

#include <cstring>

#include "machines/mm4/front_ops.h"
#include "machines/mm4/game.h"
#include "machines/mm4/instantane.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/run_loop.h"

namespace brisel::mm4 {
namespace {

// With the key row 1 selected, counts the loop turns in which key code 13 reads held
// (24 bits at 0x0000) and those in which it reads free (24 bits at 0x0004); 14 and 15
// cycles a turn apart from the carries. The NMI returns at once.
void power_on_key_counter() {
    static uint8_t image[kRomSize];
    std::memset(image, 0xEA, sizeof image);
    const uint8_t program[] = {
        0xA9, 0x80, 0x8D, 0x07, 0x34,  // 8000 LDA #$80; STA $3407
        0xAD, 0x05, 0x2C,              // 8005 LDA $2C05
        0x30, 0x0C,                    // 8008 BMI free (8016)
        0xE6, 0x00, 0xD0, 0xF7,        // 800A INC $00; BNE 8005
        0xE6, 0x01, 0xD0, 0xF3,        // 800E INC $01; BNE 8005
        0xE6, 0x02, 0x80, 0xEF,        // 8012 INC $02; BRA 8005
        0xE6, 0x04, 0xD0, 0xEB,        // 8016 INC $04; BNE 8005
        0xE6, 0x05, 0xD0, 0xE7,        // 801A INC $05; BNE 8005
        0xE6, 0x06, 0x80, 0xE3,        // 801E INC $06; BRA 8005
    };
    std::memcpy(image, program, sizeof program);
    image[0x1000] = 0x40;  // 9000 RTI
    image[0x7FFA] = 0x00;
    image[0x7FFB] = 0x90;
    image[0x7FFC] = 0x00;
    image[0x7FFD] = 0x80;
    mm4_hardware_reset(image);
    mm4_select_table(false);
}

uint32_t count24(uint16_t at) {
    const uint8_t* m = mm4_machine().block.memory;
    return m[at] | (m[at + 1] << 8) | (m[at + 2] << 16);
}

TEST(Mm4FrontOps, KeyPressHolds589824CyclesThenFreesTheWholeRowFor737280) {
    power_on_key_counter();
    mm4_run_for(1000);
    std::memset(mm4_machine().block.memory, 0, 8);
    mm4_machine().io.key_rows[0] = 0x01;
    mm4_machine().io.key_rows[1] = 0x02;  // another row-1 key, held before the press
    const uint64_t c0 = mm4_machine().core.cpu.cycles;
    mm4_press_key(13);
    const uint64_t elapsed = mm4_machine().core.cpu.cycles - c0;
    EXPECT_GE(elapsed, 589824u + 737280u);
    EXPECT_LT(elapsed, 589824u + 737280u + 20);
    EXPECT_EQ(mm4_machine().io.key_rows[1], 0) << "the release clears the whole row";
    EXPECT_EQ(mm4_machine().io.key_rows[0], 0x01) << "the other row keeps its keys";
    // Turn counts, with the NMIs' 13 cycles each spread over both phases.
    const double held = count24(0) * 14.0, free = count24(4) * 15.0;
    EXPECT_NEAR(held, 589824.0, 589824.0 * 0.015);
    EXPECT_NEAR(free, 737280.0, 737280.0 * 0.015);
}

TEST(Mm4FrontOps, FirmwareBoardReadsTheStartPositionAndStopsAtAByteAbove12) {
    uint8_t* m = mm4_machine().block.memory;
    const uint8_t back[8] = {4, 2, 3, 5, 6, 3, 2, 4};
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            uint8_t c = 0;
            if (r == 0) c = back[f];
            if (r == 1) c = 1;
            if (r == 6) c = 7;
            if (r == 7) c = static_cast<uint8_t>(back[f] + 6);
            m[kBoardBase + 10 * f + r] = c;
        }
    toolkit::RulesBoard start{}, read{};
    toolkit::rules_init(&start);
    ASSERT_EQ(mm4_read_machine_board(&read), 1);
    EXPECT_TRUE(mm4_same_squares(read, start));
    EXPECT_EQ(read.squares[60], -6);
    for (const int square_code : {1, 34, 78}) {
        toolkit::RulesBoard b{};
        const uint8_t kept = m[0x0415 + square_code];
        m[0x0415 + square_code] = 13;
        EXPECT_EQ(mm4_read_machine_board(&b), 0) << square_code;
        m[0x0415 + square_code] = kept;
    }
}

TEST(Mm4FrontOps, SensorsFromTheStartPosition) {
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    std::memset(mm4_machine().io.sensors, 0x5A, 8);
    mm4_set_sensors(start);
    const uint8_t expected[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(mm4_machine().io.sensors, expected, 8), 0);
    toolkit::RulesBoard lone{};
    lone.squares[4] = 6;
    lone.squares[62] = -6;
    mm4_set_sensors(lone);
    const uint8_t kings[8] = {0x10, 0, 0, 0, 0, 0, 0, 0x40};
    EXPECT_EQ(std::memcmp(mm4_machine().io.sensors, kings, 8), 0);
}

TEST(Mm4FrontOps, RestoredInstantaneReleasesKeysAndClearsLedAccumulators) {
    power_on_key_counter();
    mm4_run_for(5000);
    mm4_machine().io.sensors[3] = 0x18;
    mm4_machine().io.lcd_shown[2] = 0x44;
    Mm4Instantane snap{};
    mm4_snapshot_take(&snap);
    EXPECT_EQ(snap.valid, 1);
    const uint64_t cycles = mm4_machine().core.cpu.cycles;
    const uint16_t pc = mm4_machine().core.cpu.PC;
    mm4_run_for(100000);
    mm4_machine().io.key_rows[0] = 0xFF;
    mm4_machine().io.key_rows[1] = 0x20;
    mm4_machine().io.led_seen[5] = 0x81;
    mm4_machine().io.sensors[3] = 0;
    mm4_machine().io.lcd_shown[2] = 0;
    mm4_snapshot_restore(snap);
    EXPECT_EQ(mm4_machine().core.cpu.cycles, cycles);
    EXPECT_EQ(mm4_machine().core.cpu.PC, pc);
    EXPECT_EQ(mm4_machine().nmi.next_nmi, snap.next_nmi);
    EXPECT_EQ(mm4_machine().io.key_rows[0] | mm4_machine().io.key_rows[1], 0);
    EXPECT_EQ(mm4_machine().io.led_seen[5], 0);
    EXPECT_EQ(mm4_machine().io.sensors[3], 0x18);
    EXPECT_EQ(mm4_machine().io.lcd_shown[2], 0x44);
    EXPECT_EQ(mm4_machine().io.control_latch, 0x80);
}

}  // namespace
}  // namespace brisel::mm4
