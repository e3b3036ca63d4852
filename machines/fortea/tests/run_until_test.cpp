// The run-until rule on the empty translation: tick due times and windows, taken, dropped
// and lost ticks, re-entry, the node count and the overshoot bound.
#include "machines/fortea/run_until.h"

#include <gtest/gtest.h>

#include <random>

#include "machines/fortea/machine.h"
#include "machines/fortea/tests/test_image.h"

namespace brisel::fortea {
namespace {

using test::TestImage;

// 0x2000: NOP; JMP $2000. 0x7D08: NOP; JMP $7D09 (passes the node address once).
// 0x3000: INC $10; RTI (re-entered while the window lasts). 0x3100: INC $10; a 60-cycle
// delay; RTI.
TestImage program(uint16_t irq) {
    TestImage image(0x2000, irq);
    image.at(0x2000, {0xEA, 0x4C, 0x00, 0x20});
    image.at(0x7D08, {0xEA, 0x4C, 0x09, 0x7D});
    image.at(0x3000, {0xE6, 0x10, 0x40});
    // From entry to the end of RTI this handler takes 7 + 5 + 61 + 6 = 79 cycles, longer than the
    // 55-cycle window, so it runs once per tick.
    image.at(0x3100, {0xE6, 0x10, 0xA2, 0x0C, 0xCA, 0xD0, 0xFD, 0x40});
    return image;
}

struct RunUntilFixture : ::testing::Test {
    TestImage image = program(0x3000);
    FaMachine& m = fa_machine();
    // The settings come after the reset, which would overwrite them. P 0x34 has the
    // interrupt-disable bit set, 0x30 has it clear.
    void start(uint16_t irq, uint64_t cycles, uint64_t tick, bool masked, uint16_t pc = 0x2000) {
        image = program(irq);
        fa_hardware_reset(image.bytes.data());
        m.core.cpu.cycles = cycles;
        m.irq_tick = tick;
        m.core.cpu.P = masked ? 0x34 : 0x30;
        m.core.cpu.PC = pc;
    }
};

TEST(TickRule, DueTimes) {
    // 256 ticks span 5,000,000 cycles, 19,531.25 each. Every due time is rounded up from the exact
    // product, so the fractions never add up to a drift: tick 2 falls at 39,062.5, hence 39,063,
    // and tick 4 at exactly 78,125.
    EXPECT_EQ(kTick.due(0), 0u);
    EXPECT_EQ(kTick.due(1), 19532u);
    EXPECT_EQ(kTick.due(2), 39063u);
    EXPECT_EQ(kTick.due(4), 78125u);
    EXPECT_EQ(kTick.due(256), 5'000'000u);
}

TEST_F(RunUntilFixture, OneBoundaryAroundTheWindow) {
    struct Case {
        uint64_t cycles;
        bool masked;
        bool taken;
        uint64_t tick_after;
    };
    // A taken tick stays current, because the handler may be entered again until the window
    // closes; a masked one stays too while its window is open. Only a window that has passed moves
    // the count on.
    const Case cases[] = {
        {19531, false, false, 1},  // not yet due
        {19532, false, true, 1},   // due
        {19586, false, true, 1},   // due + 54: still inside
        {19587, false, false, 2},  // due + 55: dropped
        {19540, true, false, 1},   // masked: the firmware runs on
    };
    for (const Case& c : cases) {
        start(0x3000, c.cycles, 1, c.masked);
        // One cycle past the count allows a single step: the 7-cycle interrupt entry or the
        // 2-cycle NOP.
        fa_run_until(c.cycles + 1);
        if (c.taken) {
            EXPECT_EQ(m.core.cpu.PC, 0x3000) << c.cycles;
            EXPECT_EQ(m.core.cpu.cycles, c.cycles + 7) << c.cycles;
        } else {
            EXPECT_EQ(m.core.cpu.PC, 0x2001) << c.cycles;
            EXPECT_EQ(m.core.cpu.cycles, c.cycles + 2) << c.cycles;
        }
        EXPECT_EQ(m.irq_tick, c.tick_after) << c.cycles;
    }
}

TEST_F(RunUntilFixture, MaskedWindowIsLost) {
    start(0x3000, 19000, 1, true);
    // Runs from before the due time to 19,592, past the window's end at 19,587, with interrupts
    // masked throughout.
    fa_run_until(19532 + 60);
    EXPECT_EQ(m.mem[0x10], 0);
    EXPECT_EQ(m.irq_tick, 2u);
}

TEST_F(RunUntilFixture, HandlerReturningInsideItsWindowIsEnteredAgain) {
    start(0x3000, 19532, 1, false);
    fa_run_until(19532 + 100);
    // A passage takes 7 + 5 + 6 = 18 cycles, so the fifth boundary, 19,604, lies outside the
    // window.
    EXPECT_EQ(m.mem[0x10], 4);  // entered at 19,532, 19,550, 19,568 and 19,586
    EXPECT_EQ(m.irq_tick, 2u);
}

TEST_F(RunUntilFixture, NodeInstructionInterruptedAtItsBoundaryCountsOnce) {
    // The tick is due just as PC stands on the node address, so that boundary is met twice, before
    // the handler and after its RTI, while the NOP there runs once.
    start(0x3100, 19532, 1, false, 0x7D08);
    const uint64_t nodes = m.nodes;
    fa_run_until(19532 + 1000);
    EXPECT_EQ(m.mem[0x10], 1);
    EXPECT_EQ(m.nodes, nodes + 1);
    EXPECT_EQ(m.core.cpu.PC, 0x7D09);
}

TEST_F(RunUntilFixture, TargetNotAboveTheCountRunsNothing) {
    start(0x3000, 5000, 1, false);
    const uint64_t passages = m.interp_passages, instructions = m.interp_instructions;
    fa_run_until(4000);
    fa_run_until(5000);
    EXPECT_EQ(m.core.cpu.cycles, 5000u);
    EXPECT_EQ(m.core.cpu.PC, 0x2000);
    // A call counts as a passage even when it executes no instruction.
    EXPECT_EQ(m.interp_passages, passages + 2);
    EXPECT_EQ(m.interp_instructions, instructions);
}

TEST_F(RunUntilFixture, OverdueTicksAreDroppedBeforeTheNextInstruction) {
    const uint64_t start_cycles = 1'000'000;
    start(0x3000, start_cycles, 0, false);
    fa_run_until(start_cycles + 1);
    EXPECT_EQ(m.core.cpu.cycles, start_cycles + 2);  // the one NOP, no interrupt entered
    // The pending tick must be the first whose window is still open: here 52, due at 1,015,625, as
    // the window of tick 51 closed at 996,149.
    EXPECT_GT(kTick.due(m.irq_tick) + kTick.window, start_cycles);
    EXPECT_LE(kTick.due(m.irq_tick - 1) + kTick.window, start_cycles);
    EXPECT_EQ(m.mem[0x10], 0);
}

TEST_F(RunUntilFixture, EveryReturnIsZeroToSixCyclesPastTheTarget) {
    start(0x3100, 8, 0, false);
    std::mt19937_64 rng(7);
    uint64_t target = m.core.cpu.cycles;
    for (int i = 0; i < 3000; ++i) {
        target += 1 + rng() % 200;
        fa_run_until(target);
        ASSERT_GE(m.core.cpu.cycles, target);
        // A step starts only below the target and the longest, the interrupt entry, takes 7
        // cycles: begun one cycle short, it ends 6 past.
        ASSERT_LE(m.core.cpu.cycles - target, 6u);
        target = m.core.cpu.cycles;
    }
    // Shows that the handler ran, so the bound was tried with interrupts and not on the NOP loop
    // alone.
    EXPECT_GT(m.mem[0x10], 0);
}

}  // namespace
}  // namespace brisel::fortea
