// Power-on on the stand-in firmware: the boot with the pieces, the level set with exactly
// twelve steps, the board check, and a second power-on that leaves the very same machine.
#include <gtest/gtest.h>

#include <cstring>

#include "machines/corona/game.h"
#include "machines/corona/machine.h"
#include "machines/corona/power_on.h"
#include "machines/corona/readers.h"
#include "machines/corona/tests/cor_session.h"

namespace brisel::corona::test {
namespace {

struct MachineState {
    uint8_t ram[kRamSize];
    uint8_t window[kBankSize];
    cpu65::Cpu65Registers cpu;
    uint64_t next_tick, tick_count, pending;
    CorIo io;
    uint8_t bank;
};

MachineState state_now() {
    const CorMachine& m = cor_machine();
    MachineState s{};
    std::memcpy(s.ram, m.block.memory, kRamSize);
    std::memcpy(s.window, m.block.memory + kRomBase, kBankSize);
    s.cpu = cpu65::cpu65_save_registers(m.core.cpu);
    s.next_tick = m.next_tick;
    s.tick_count = m.tick_count;
    s.pending = m.block.irq_pending;
    s.io = m.io;
    s.bank = m.bank;
    return s;
}

TEST(CoronaPowerOn, BootsToTheLevelAndTheStartPositionTwiceAlike) {
    cor_install_stand_in_firmware(kStandIn0);
    cor_front_reset();
    ASSERT_EQ(cor_start(), 1);
    const MachineState first = state_now();
    // 54,000,008 cycles of waits (14 key presses, the boot and the settles), each of the 31
    // runs ending at most an instruction past its target.
    EXPECT_GE(first.cpu.cycles, 54000008u);
    EXPECT_LT(first.cpu.cycles, 54000008u + 31 * 7);
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    EXPECT_TRUE(cor_board_is(start));
    EXPECT_EQ(cor_front().in_step, 1);
    EXPECT_EQ(cor_front().powered_on, 1);
    EXPECT_EQ(cor_front().power_on_snapshot.valid, 1);
    ASSERT_EQ(cor_start(), 1);
    EXPECT_EQ(cor_front().power_on_count, 2);
    const MachineState second = state_now();
    EXPECT_EQ(std::memcmp(first.ram, second.ram, kRamSize), 0);
    EXPECT_EQ(std::memcmp(first.window, second.window, kBankSize), 0);
    EXPECT_EQ(std::memcmp(&first.io, &second.io, sizeof first.io), 0);
    EXPECT_EQ(first.cpu.cycles, second.cpu.cycles);
    EXPECT_EQ(first.cpu.pc, second.cpu.pc);
    EXPECT_EQ(first.cpu.a, second.cpu.a);
    EXPECT_EQ(first.cpu.s, second.cpu.s);
    EXPECT_EQ(first.cpu.p, second.cpu.p);
    EXPECT_EQ(first.tick_count, second.tick_count);
    EXPECT_EQ(first.next_tick, second.next_tick);
    EXPECT_EQ(first.pending, second.pending);
    EXPECT_EQ(first.bank, second.bank);
    cor_install_stand_in_firmware(nullptr);
}

TEST(CoronaPowerOn, WithoutAnImageTheMachineStaysOff) {
    cor_install_stand_in_firmware(nullptr);
    cor_front_reset();
    if (cor_firmware_slot().present()) GTEST_SKIP() << "the real image is built in";
    EXPECT_EQ(cor_start(), 0);
    EXPECT_EQ(cor_front().powered_on, 0);
}

}  // namespace
}  // namespace brisel::corona::test
