#include "machines/victoria/run_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machines/victoria/firmware.h"
#include "machines/victoria/machine.h"

namespace brisel::victoria {
namespace {

// A ROM full of NOPs (2 cycles each) with the reset vector at 0x8000 and the IRQ vector at
// 0xF000, where each case puts its interrupt routine.
struct RunLoopFixture : ::testing::Test {
    std::vector<uint8_t> rom = std::vector<uint8_t>(kRomSize, 0xEA);
    VicMachine& m = vic_machine();

    void at(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) rom[address++ - kRomBase] = b;
    }
    void power_on() {
        at(0xFFFC, {0x00, 0x80});
        at(0xFFFE, {0x00, 0xF0});
        vic_hardware_reset(rom.data());
    }
    uint8_t& ram(uint16_t address) { return m.block.memory[address]; }
};

TEST_F(RunLoopFixture, PowerOnPutsTheFirstTickAt8192) {
    power_on();
    EXPECT_EQ(m.core.cpu.cycles, 8u);
    EXPECT_EQ(m.core.cpu.PC, 0x8000);
    EXPECT_EQ(m.tick_count, 1u);
    EXPECT_EQ(m.next_tick, 8192u);
    vic_run_until(8192);  // 8 + 2 x 4092: the tick due at the target is not processed
    EXPECT_EQ(m.core.cpu.cycles, 8192u);
    EXPECT_EQ(m.tick_count, 1u);
    EXPECT_EQ(m.block.irq_pending, 0u);
    vic_run_until(8193);  // due at exactly the current count: processed first
    EXPECT_EQ(m.tick_count, 2u);
    EXPECT_EQ(m.next_tick, 16384u);
    EXPECT_EQ(m.block.irq_pending, 1u);  // I is set after reset: pending, not taken
    EXPECT_EQ(m.core.cpu.PC, 0x8000 + (8194 - 8) / 2);
}

TEST_F(RunLoopFixture, TargetAtOrBelowTheCountRunsNothing) {
    power_on();
    vic_run_until(1000);
    const cpu65::Cpu65Block before = m.core.cpu;
    m.run.deadline = 123;
    m.block.exit_request = 5;
    vic_run_until(before.cycles);
    vic_run_until(10);
    EXPECT_EQ(m.core.cpu.cycles, before.cycles);
    EXPECT_EQ(m.core.cpu.PC, before.PC);
    EXPECT_EQ(m.run.deadline, 123u);
    EXPECT_EQ(m.block.exit_request, 5u);
    EXPECT_EQ(m.run.target, 10u);
}

TEST_F(RunLoopFixture, FirstRunMakesTheTableCopyWithTheStubEverywhere) {
    power_on();
    vic_run_until(0);  // nothing to run, but the copy is made
    EXPECT_EQ(m.run.table_copied, 1);
    const cpu65::HandlerFn stub = m.block.table_copy[0];
    ASSERT_NE(stub, nullptr);
    for (uint32_t pc = 0; pc < cpu65::kAddressSpace; ++pc) ASSERT_EQ(m.block.table_copy[pc], stub) << pc;
    EXPECT_EQ(vic_run_loop(), 0);  // at the target: every PC is interpreted, never handed over
}

TEST_F(RunLoopFixture, TicksWhileIIsSetStayPendingAndGiveOneInterrupt) {
    at(0xF000, {0xE6, 0x10, 0x4C, 0x02, 0xF0});  // INC $10; JMP * (never returns)
    power_on();
    vic_run_until(3 * 8192 + 10);
    EXPECT_EQ(m.tick_count, 4u);  // ticks 1, 2 and 3 have passed
    EXPECT_EQ(m.block.irq_pending, 1u);
    EXPECT_EQ(ram(0x10), 0);
    m.core.cpu.P &= static_cast<uint8_t>(~cpu65::kFlagI);
    vic_run_until(m.core.cpu.cycles + 100);
    EXPECT_EQ(ram(0x10), 1);
    EXPECT_NE(m.core.cpu.P & cpu65::kFlagI, 0);
    EXPECT_EQ(m.block.irq_pending, 1u);
}

TEST_F(RunLoopFixture, AnInterruptIsTakenAgainUntilThePortIsTouched) {
    at(0x8000, {0x58});              // CLI, then NOPs
    at(0xF000, {0xE6, 0x10, 0x40});  // INC $10; RTI: never acknowledges
    power_on();
    vic_run_until(8192 + 200);
    EXPECT_GT(ram(0x10), 5);  // taken again at every return
    EXPECT_EQ(m.block.irq_pending, 1u);

    at(0xF000, {0xE6, 0x10, 0xAD, 0x00, 0x10, 0x40});  // INC $10; LDA $1000; RTI
    power_on();
    vic_run_until(3 * 8192 + 200);  // (the NOPs would reach the routine after 0x7000 of them)
    EXPECT_EQ(ram(0x10), 3);        // once per tick
    EXPECT_EQ(m.block.irq_pending, 0u);
}

TEST_F(RunLoopFixture, TargetInsideAnInterruptEntryStopsInTheRoutine) {
    at(0x8000, {0x58});  // CLI at 8..10, then NOPs: a boundary falls on every even cycle
    at(0xF000, {0xAD, 0x00, 0x10, 0x40});
    power_on();
    vic_run_until(8192 + 1);
    EXPECT_EQ(m.core.cpu.PC, 0xF000);
    EXPECT_NE(m.core.cpu.P & cpu65::kFlagI, 0);
    EXPECT_EQ(m.block.irq_pending, 1u);
    EXPECT_LE(m.core.cpu.cycles, 8192u + 1 + 6);
    EXPECT_EQ(m.core.cpu.cycles, 8192u + 7);
    vic_run_until(m.core.cpu.cycles + 1);  // the next run goes on in the routine
    EXPECT_EQ(m.block.irq_pending, 0u);
}

TEST_F(RunLoopFixture, HookPcCountsNodesOnBothInterpreterPaths) {
    at(0x8000, {0x4C, 0x1D, 0xA9});  // JMP $A91D, NOPs from there on
    power_on();
    const uint64_t nodes = m.node_counter;  // the counters run on across power-ons
    const uint64_t passages_before = m.passage_counter;
    vic_run_until(8 + 3 + 2 * 3);  // JMP, then three NOPs from the hook
    EXPECT_EQ(m.node_counter, nodes + 1);
    const uint64_t passages = m.passage_counter;
    EXPECT_EQ(passages, passages_before + 4);
    EXPECT_EQ(m.instruction_counter - passages, 0u);

    m.core.cpu.PC = kHookPc;
    m.run.target = m.core.cpu.cycles;  // the loop after the forced step returns at once
    EXPECT_EQ(vic_interp_first(), 0);
    EXPECT_EQ(m.node_counter, nodes + 2);
    EXPECT_EQ(m.passage_counter, passages);
    EXPECT_EQ(m.instruction_counter, passages);
    EXPECT_EQ(m.core.cpu.PC, kHookPc + 1);
}

}  // namespace
}  // namespace brisel::victoria
