// The run-time: slice top-up and IRQ 5, the boundary's extra instruction, exact division,
// multiplication and bit-operation costs, the node counter, the coverage map, STOP, the
// status-register instructions that take an interrupt at once, and the cost corrections.
#include <gtest/gtest.h>

#include <vector>

#include "machines/amsterdam/pace.h"
#include "machines/amsterdam/tests/test_machine.h"

namespace brisel::amsterdam::test {
namespace {

using cpu68k::M68kState;

// Checks the run-time's timing against exact cycle counts. Each test powers the machine on, writes
// a few opcodes into ROM, sets registers or cycle counters and then runs slices, one instruction
// or a single cost function. Time is kept as cycles_granted less cycles_remaining: slices add
// 240000 to both, instructions lower only the second. IRQ 5 is raised at slice boundaries and
// stays pending until the mask lets it in. A NOP costs 4 cycles, which makes it a handy filler
// where one extra instruction must be visible.
constexpr uint16_t kNop = 0x4E71;

TEST(AmsSlices, BoundaryTopsUpByWholeSlicesAndRaisesIrq5) {
    struct Case {
        int32_t remaining;
        int32_t want_remaining;  // after the top-up (and the extra instruction, a NOP)
        uint64_t want_granted_added;
        bool extra_instruction;
    };
    // Slices are added until the remainder is positive: -240000 plus one slice is 0, which is not
    // enough, so a second is granted. An overrun of less than 4 cycles also runs one more
    // instruction, so -3 gives 239997 - 4 = 239993 and moves the PC to 0x1002, while -4 does not.
    const Case kCases[] = {
        {-5, 239995, 240000, false},      {-4, 239996, 240000, false},   {-3, 239997 - 4, 240000, true},
        {-2, 239998 - 4, 240000, true},   {0, 240000 - 4, 240000, true}, {-240000, 240000, 480000, false},
        {-500000, 220000, 720000, false},
    };
    for (const Case& c : kCases) {
        power_on();
        for (uint32_t a = 0x1000; a < 0x1010; a += 2) rom_words(a, {kNop});
        ams_cpu.cycles_remaining = c.remaining;
        uint64_t granted = ams_run.cycles_granted;
        ams_slice_boundary();
        EXPECT_EQ(ams_cpu.cycles_remaining, c.want_remaining) << c.remaining;
        EXPECT_EQ(ams_run.cycles_granted - granted, c.want_granted_added) << c.remaining;
        EXPECT_EQ(ams_cpu.state.pc, c.extra_instruction ? 0x1002u : 0x1000u) << c.remaining;
        EXPECT_EQ(ams_run.irq5_raised, 1u);
        // The interrupt is pending but not taken: power-on leaves the mask at 7, so the PC shows
        // only the extra instruction.
        EXPECT_EQ(ams_cpu.state.int_level, 5u);
    }
}

TEST(AmsSlices, Irq5WaitsWhileTheMaskHoldsItAndIsNotRaisedTwice) {
    power_on();
    rom_words(0x1000, {0x60FE});  // BRA.S to itself: the rest of each slice idles
    ams_run_slices(1);            // first slice: cycles left over from power-on, nothing raised
    EXPECT_EQ(ams_run.irq5_raised, 0u);
    ams_run_slices(1);
    EXPECT_EQ(ams_run.irq5_raised, 1u);
    // Clears the level but leaves irq5_raised set, the state in which the boundary must not raise
    // again.
    ams_cpu.state.int_level = 0;  // were a second raise made, the level would be 5 again
    ams_run_slices(3);
    EXPECT_EQ(ams_cpu.state.int_level, 0u);
    EXPECT_EQ(ams_cpu.state.pc, 0x1000u);
    // Five slices were run in all, and the power-on grant counts as the first.
    EXPECT_EQ(ams_run.cycles_granted, 5u * 240000u);
}

TEST(AmsSlices, StopIdlesUntilTheNextSliceTakesIrq5) {
    // The second argument is the handler that the IRQ 5 vector points to.
    power_on(0x1000, 0x0800);
    // STOP loads 0x2000 into SR, which lowers the mask to 0; without that the next slice's IRQ 5
    // could not wake the processor.
    rom_words(0x1000, {0x4E72, 0x2000});  // STOP #$2000
    rom_words(0x0800, {0x60FE});
    ams_run_slices(1);
    EXPECT_EQ(ams_cpu.state.stopped, cpu68k::kStopBit);
    EXPECT_LE(ams_cpu.cycles_remaining, 0);
    ams_run_slices(1);
    EXPECT_EQ(ams_cpu.state.stopped, 0u);
    EXPECT_EQ(ams_cpu.state.int_mask, 5u);
    EXPECT_EQ(ams_cpu.state.pc, 0x0800u);
    // The stacked PC is the address after STOP's two words, 0x1000 + 4, so a return from the
    // handler does not stop again.
    EXPECT_EQ(ram32(0xFFFFFE - 4), 0x1004u);  // frame: SR at A7, PC above it
    EXPECT_EQ(ram16(0xFFFFFE - 6), 0x2000u);
}

TEST(AmsSlices, HaltedProcessorForfeitsTheSlice) {
    power_on();
    rom_words(0x1000, {kNop});
    ams_cpu.state.stopped = cpu68k::kHaltBit;
    // A pending level does not bring a halted processor back; the slice's cycles are dropped to 0
    // and no instruction runs.
    ams_cpu.state.int_level = 5;
    ams_run_slices(1);
    EXPECT_EQ(ams_cpu.cycles_remaining, 0);
    EXPECT_EQ(ams_cpu.state.pc, 0x1000u);
}

TEST(AmsDivision, ExactTimes) {
    struct Case {
        bool is_signed;
        uint32_t dividend;
        uint32_t divisor;
        uint32_t want;
    };
    // DIVU starts from 136 and saves 2 cycles for each one among the quotient's upper 15 bits in
    // these small cases: 100 / 7 = 14, binary 1110, gives 136 - 6 = 130. When the dividend's high
    // word reaches the divisor the quotient cannot fit and the division ends early, in 10 cycles.
    // DIVS ends early in 16, or 18 for a negative dividend; 0xFFF9 is -7.
    const Case kCases[] = {
        {false, 0x10000, 1, 10},         {false, 0, 1, 136},         {false, 100, 7, 130},
        {false, 0xFFFFFFFF, 0xFFFF, 10}, {true, 0xFFFFFFFF, 1, 156}, {true, 100, 0xFFF9, 146},
        {true, 0x7FFF, 1, 122},          {true, 0x10000, 1, 16},     {true, 0xFFFF0000, 1, 18},
        {true, 0x80000000, 0x8000, 18},
    };
    for (const Case& c : kCases) {
        uint32_t got =
            c.is_signed ? ams_divs_cycles(c.dividend, c.divisor) : ams_divu_cycles(c.dividend, c.divisor);
        EXPECT_EQ(got, c.want) << (c.is_signed ? "DIVS " : "DIVU ") << c.dividend << " / " << c.divisor;
    }
}

// Whole instructions through ams_step: the charged cost, from the table and the corrections.
TEST(AmsStep, DataDependentCosts) {
    struct Case {
        const char* what;
        std::vector<uint16_t> code;
        uint32_t d0, d1;
        int32_t want;
    };
    // MULU costs 38 plus 2 for each one bit of the source, so 0xFFFF gives 38 + 32 = 70. Changing
    // a bit from 16 up in a data register costs 2 more than a lower one, after the number is taken
    // modulo 32; BTST has no such step. MOVEM.L to memory costs 8 plus 8 a register: 8 + 24 = 32.
    const Case kCases[] = {
        {"DIVU.W D1,D0 100/7", {0x80C1}, 100, 7, 130},
        {"DIVU.W D1,D0 overflow", {0x80C1}, 0x10000, 1, 10},
        {"DIVU.W #7,D0", {0x80FC, 7}, 100, 0, 130 + 4},
        {"DIVS.W D1,D0 -1/1", {0x81C1}, 0xFFFFFFFF, 1, 156},
        {"DIVS.W D1,D0 100/-7", {0x81C1}, 100, 0xFFF9, 146},
        {"DIVU.W D1,D0 by zero", {0x80C1}, 5, 0, 38},
        {"MULU.W D1,D0 0xFFFF", {0xC0C1}, 3, 0xFFFF, 70},
        {"MULU.W D1,D0 0", {0xC0C1}, 3, 0, 38},
        {"BSET #3,D0", {0x08C0, 3}, 0, 0, 10},
        {"BSET #20,D0", {0x08C0, 20}, 0, 0, 12},
        {"BSET #3,(A0)", {0x08D0, 3}, 0, 0, 16},
        {"BCLR D1,D0 bit 3", {0x0380}, 0, 3, 8},
        {"BCLR D1,D0 bit 19", {0x0380}, 0, 19, 10},
        {"BCHG D1,D0 bit 35 (35 mod 32 = 3)", {0x0340}, 0, 35, 6},
        {"BTST D1,D0 bit 19", {0x0300}, 0, 19, 6},
        {"MOVEM.L D0-D2,-(A7)", {0x48E7, 0xE000}, 0, 0, 32},
        {"ADDQ.W #1,A0", {0x5248}, 0, 0, 8},
        {"ADD.L D1,D0", {0xD081}, 0, 0, 8},
        {"TAS (A0)", {0x4AD0}, 0, 0, 14},
    };
    for (const Case& c : kCases) {
        power_on();
        uint32_t a = 0x1000;
        for (uint16_t w : c.code) {
            rom_words(a, {w});
            a += 2;
        }
        for (int v = 0; v < 256; ++v) rom_long(4 * v + 0x400, 0);  // keep vectors in place
        rom_long(4 * 5, 0x0900);                                   // zero divide
        ams_cpu.state.regs[0] = c.d0;
        ams_cpu.state.regs[1] = c.d1;
        // Register 8 is A0; it must point into RAM for the cases that write through (A0).
        ams_cpu.state.regs[8] = 0xFFC100;
        ams_cpu.state.pc = 0x1000;
        EXPECT_EQ(step_cost(), c.want) << c.what;
    }
}

TEST(AmsStep, ZeroDivideFrameHoldsTheAddressAfterTheDivision) {
    power_on();
    rom_words(0x4738, {0x80C1});  // DIVU.W D1,D0 with D1 = 0
    rom_long(4 * 5, 0x0900);
    ams_cpu.state.pc = 0x4738;
    ams_cpu.state.regs[0] = 1234;
    // Sets all five flags so the frame can show them unchanged: 0x2700 | 0x1F = 0x271F.
    ams_cpu.set_ccr(0x1F);
    EXPECT_EQ(step_cost(), 38);
    EXPECT_EQ(ams_cpu.state.pc, 0x0900u);
    // The frame takes 6 bytes, two for SR and four for the PC.
    EXPECT_EQ(ams_cpu.state.regs[15], 0xFFFFFEu - 6);
    EXPECT_EQ(ram32(0xFFFFFA), 0x473Au);
    EXPECT_EQ(ram16(0xFFFFF8), 0x271Fu);
    EXPECT_EQ(ams_cpu.state.regs[0], 1234u);
}

TEST(AmsStep, AndiToSrTakesThePendingIrq5AtOnce) {
    power_on(0x07BA, 0x03B8);
    rom_words(0x07BA, {0x027C, 0x2000});  // ANDI #$2000,SR
    ams_cpu.state.pc = 0x07BA;
    ams_run.cycles_granted = 240000;
    ams_cpu.cycles_remaining = 1000;  // t = 239,000; with the ANDI's 20: 239,020, wait 11
    ams_cpu.set_irq_level(5);
    ams_run.irq5_raised = 1;
    // One step pays for the ANDI, the exception and the E-clock wait: 239020 + 11 = 239031, 75
    // cycles in all. The new mask of 0 lets the interrupt in before any further instruction.
    EXPECT_EQ(step_cost(), 20 + 44 + 11);
    EXPECT_EQ(ams_cpu.state.pc, 0x03B8u);
    EXPECT_EQ(ams_cpu.state.int_mask, 5u);
    // The return address is past the ANDI's two words, and the SR stored below it is the value the
    // ANDI has just produced.
    EXPECT_EQ(ram32(0xFFFFFA), 0x07BEu);
    EXPECT_EQ(ram16(0xFFFFF8), 0x2000u);
    EXPECT_EQ(ams_run.irq5_raised, 0u);
    EXPECT_EQ(ams_run.in_instruction, 0u);
}

TEST(AmsStep, NodeCounterAndCoverageMap) {
    power_on(kNodePc);
    rom_words(kNodePc, {kNop, kNop});
    std::vector<uint8_t> map(kCoverageBytes, 0);
    ams_run.coverage_map = map.data();
    ams_cpu.state.pc = kNodePc;
    ams_step();
    ams_step();
    EXPECT_EQ(ams_run.node_counter, 1u);
    // The map holds one byte for each 16-bit word of code, indexed by the PC halved, so two NOPs
    // in a row mark neighbouring bytes.
    EXPECT_EQ(map[0x1F81], 1);
    EXPECT_EQ(map[0x1F82], 1);
    EXPECT_EQ(map[0x1F83], 0);
    ams_cpu.state.pc = kNodePc;
    ams_interpret_one();
    EXPECT_EQ(ams_run.node_counter, 2u);
    // Only the direct call to ams_interpret_one counts here; the two ams_step calls add nothing,
    // though both paths count nodes.
    EXPECT_EQ(ams_run.interpreted_count, 1u);
    // The map is a local vector and ams_run outlives the test, so the pointer must go before the
    // vector does.
    ams_run.coverage_map = nullptr;
}

TEST(AmsStep, InterruptFrameAndVector15ForAnEmptyVector) {
    // With 0 in the autovector there is no handler to jump to, so the PC comes from vector 15, at
    // address 60.
    power_on(0x1000, 0);  // autovectors read 0
    rom_long(4 * 15, 0x0A00);
    ams_cpu.state.pc = 0x1234;
    ams_cpu.set_sr(0x2000);
    int32_t before = ams_cpu.cycles_remaining;
    ams_interrupt(5);
    EXPECT_EQ(ams_cpu.state.pc, 0x0A00u);
    EXPECT_EQ(ams_cpu.state.int_mask, 5u);
    EXPECT_EQ(ram32(0xFFFFFA), 0x1234u);
    EXPECT_EQ(ram16(0xFFFFF8), 0x2000u);
    int32_t spent = before - ams_cpu.cycles_remaining;
    // 44 cycles for the exception plus a wait of 5 to 14 that depends on the current cycle.
    EXPECT_GE(spent, 44 + 5);
    EXPECT_LE(spent, 44 + 14);
}

TEST(AmsCycleCorrections, AbsoluteAndIdempotent) {
    power_on();
    struct Case {
        uint16_t opcode;
        int want;
    };
    // 0x4AFC lies among the TAS opcodes by its bits but is ILLEGAL, so the TAS costs must leave it
    // at 4.
    const Case kCases[] = {{0x5248, 8},  {0x5348, 8},  {0xD0FC, 12}, {0x90FC, 12}, {0x803C, 8},  {0xD07C, 8},
                           {0xD081, 8},  {0x9089, 8},  {0xD1C1, 8},  {0x91C9, 8},  {0x4AD0, 14}, {0x4AD8, 14},
                           {0x4AE0, 16}, {0x4AE8, 18}, {0x4AF0, 20}, {0x4AF8, 18}, {0x4AF9, 22}, {0x4AFC, 4}};
    for (const Case& c : kCases)
        EXPECT_EQ(cpu68k::instruction_cycles[c.opcode], c.want) << std::hex << c.opcode;
    uint64_t digest = ams_cost_table_digest();
    // Power-on has already applied the corrections. They set costs rather than add to them, so a
    // second pass must leave the digest as it was.
    ams_apply_cycle_corrections();
    EXPECT_EQ(ams_cost_table_digest(), digest);
}

TEST(AmsPace, RunsWholeSlicesOf20Milliseconds) {
    struct Case {
        int ms;
        int slices;
    };
    // A slice is 20 ms and the division rounds down: 250 ms gives 12 slices, and 19 ms gives none.
    const Case kCases[] = {{250, 12}, {20, 1}, {19, 0}, {600, 30}, {3000, 150}};
    for (const Case& c : kCases) {
        power_on();
        rom_words(0x1000, {0x60FE});
        ams_run_slices(1);  // the first, shorter slice
        uint64_t granted = ams_run.cycles_granted;
        ams_pace(c.ms);
        EXPECT_EQ(ams_run.cycles_granted - granted, static_cast<uint64_t>(c.slices) * kSliceCycles) << c.ms;
    }
}

TEST(AmsPowerOn, FirstSliceEndsAtCycle240000) {
    power_on();
    rom_words(0x1000, {0x60FE});
    EXPECT_EQ(ams_cpu.state.pc, 0x1000u);
    EXPECT_EQ(ams_cpu.state.regs[15], 0xFFFFFEu);
    EXPECT_EQ(ams_cpu.sr(), 0x2700u);
    // Power-on has used 34 of the first 240000 cycles, so 239966 remain and the first slice still
    // ends on a slice boundary.
    EXPECT_EQ(ams_cycles_executed(), 240000u - 239966u);
    // The first run only uses up what power-on granted; the top-up that raises IRQ 5 and brings
    // the total to 480000 comes with the second.
    ams_run_slices(1);
    EXPECT_EQ(ams_run.irq5_raised, 0u);
    ams_run_slices(1);
    EXPECT_EQ(ams_run.cycles_granted, 480000u);
}

}  // namespace
}  // namespace brisel::amsterdam::test
