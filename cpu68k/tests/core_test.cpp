// The core's operations and the cases the machine's run-time relies on: cost tables, reset,
// the status register, interrupt entry, STOP, exceptions and the data-dependent costs.
#include <gtest/gtest.h>

#include "cpu68k/decode.h"
#include "cpu68k/tests/test_bus.h"

namespace cpu68k::testing {
namespace {

// The expected table is rebuilt from ranges and compared over all 256 vectors, so a vector outside
// the ranges must hold the default of 4. The ranges do not overlap, which makes their order
// irrelevant.
TEST(Cpu68kTables, ExceptionCostsAreThe68000s) {
    M68kCore::initialise();
    struct Range {
        int first, last, cost;
    };
    const Range kCosts[] = {{0, 0, 40},  {2, 3, 50},   {4, 4, 34},   {5, 5, 38},  {6, 6, 40},
                            {7, 11, 34}, {15, 15, 44}, {24, 31, 44}, {32, 47, 34}};
    for (int v = 0; v < 256; ++v) {
        int want = 4;
        for (const Range& r : kCosts)
            if (v >= r.first && v <= r.last) want = r.cost;
        EXPECT_EQ(exception_cycles[v], want) << "vector " << v;
    }
}

// The run-time's corrections set these costs; the table already holds them, so applying the
// corrections (as absolute values) changes nothing.
TEST(Cpu68kTables, CostsAlreadyMatchTheRunTimeCorrections) {
    M68kCore::initialise();
    static const uint8_t kTas[12] = {0, 0, 14, 14, 16, 18, 20, 18, 22, 0, 0, 0};
    for (uint32_t op = 0; op < 0x10000; ++op) {
        // Unassigned encodings carry op_illegal's cost and would fail the patterns below. Skipping
        // them also keeps encodings for which ea_mode_of is negative from indexing kTas.
        if (instruction_table[op] == op_illegal) continue;
        // -1 marks an opcode that no pattern claims; it is not compared. The first matching
        // pattern decides the cost.
        int want = -1;
        if ((op & 0xF0F8) == 0x5048)
            want = 8;  // ADDQ/SUBQ.W #q,An
        else if ((op & 0xB1FF) == 0x90FC)
            want = 12;  // ADDA/SUBA.W #imm,An
        else if ((op & 0xA000) == 0x8000 && (op & 0x1BF) == 0x03C)
            want = 8;  // OR SUB AND ADD #imm,Dn
        else if ((op & 0xA000) == 0x8000 && (op & 0x1F0) == 0x080)
            want = 8;  // .L Dn,Dn / An,Dn
        else if ((op & 0xB1C0) == 0x91C0 && (op & 0x30) == 0)
            want = 8;  // ADDA/SUBA.L Rn,An
        else if ((op & 0xFFC0) == 0x4AC0 && (op & 0x38) != 0)
            want = kTas[ea_mode_of(op)];  // TAS memory
        if (want >= 0) {
            EXPECT_EQ(instruction_cycles[op], want) << std::hex << "opcode " << op;
        }
    }
}

// The tables are shared by the whole process, so neither a second initialise nor the construction
// of another core may rebuild them and wipe out an adjusted cost.
TEST(Cpu68kTables, InitialiseTwiceKeepsAdjustedEntries) {
    M68kCore::initialise();
    uint8_t saved = instruction_cycles[0x4E71];
    instruction_cycles[0x4E71] = 99;  // as a run-time adjustment would
    M68kCore::initialise();
    M68kCore another;
    EXPECT_EQ(instruction_cycles[0x4E71], 99);
    // Put the entry back, or later tests in the same process would run with a cost of 99.
    instruction_cycles[0x4E71] = saved;
}

TEST(Cpu68kCore, ResetLoadsStackAndPcAndLeavesItsCostPending) {
    TestMachine m;
    m.set_long(0, 0x7FF0);
    m.set_long(4, 0x1234);
    // These fields are given values a reset has to remove, so the checks below cannot pass merely
    // because the machine started out clean.
    m.core.state.stopped = kStopBit | kHaltBit;
    m.core.set_irq_level(3);
    m.core.state.vector_base = 0x100;
    m.core.cycles_remaining = 77;
    m.core.pulse_reset();
    EXPECT_EQ(m.core.state.regs[15], 0x7FF0u);
    EXPECT_EQ(m.core.state.pc, 0x1234u);
    // Supervisor state with mask 7 and trace off. The condition codes are masked out and not
    // checked.
    EXPECT_EQ(m.core.sr() & 0xFF00, 0x2700u);
    EXPECT_EQ(m.core.state.stopped, 0u);
    EXPECT_EQ(m.core.state.int_level, 0u);
    EXPECT_EQ(m.core.state.vector_base, 0u);
    // The cost of 40 is not taken from the slice here: cycles_remaining becomes 0 and the 40 waits
    // in reset_cycles until it is charged.
    EXPECT_EQ(m.core.cycles_remaining, 0);
    EXPECT_EQ(m.core.state.reset_cycles, 40u);
}

TEST(Cpu68kCore, SelectsOnlyThe68000) {
    TestMachine m;
    EXPECT_FALSE(m.core.select_cpu_type(2));
    EXPECT_TRUE(m.core.select_cpu_type(kCpuType68000));
    EXPECT_EQ(m.core.state.address_mask, 0xFFFFFFu);
    EXPECT_EQ(m.core.state.sr_mask, 0xA71Fu);
}

TEST(Cpu68kCore, StatusRegisterRoundTripsAndSwitchesStacks) {
    TestMachine m;
    m.start(0x1000, 0x2700);
    // 0xFFFF & 0xA71F leaves 0xA71F. S stays set, so this write does not exchange the stacks.
    m.core.set_sr(0xFFFF);  // only the 68000's bits stay
    EXPECT_EQ(m.core.sr(), 0xA71Fu);
    EXPECT_EQ(m.core.state.flag_x, 0x100u);
    EXPECT_EQ(m.core.state.flag_n & 0x80, 0x80u);
    EXPECT_EQ(m.core.state.flag_z, 0u);  // Z set: its word is 0
    // Clearing S saves the supervisor A7 in the interrupt slot and loads the user pointer; setting
    // S again below does the reverse. The two values must come back unchanged.
    m.core.set_sr(0x0000);               // to user state: A7 becomes the user stack
    EXPECT_EQ(m.core.state.regs[15], 0x6000u);
    EXPECT_EQ(m.core.state.stack_pointers[kInterruptStack], 0x8000u);
    m.core.set_sr(0x2000);
    EXPECT_EQ(m.core.state.regs[15], 0x8000u);
    EXPECT_EQ(m.core.state.stack_pointers[kUserStack], 0x6000u);
}

// Level 7 is edge-triggered: the rise from 5 to 7 records a request, while repeating 7 does not.
// The request is cleared by hand in between to make that visible.
TEST(Cpu68kCore, InterruptLevelReturnsPreviousAndSevenLeavesARequest) {
    TestMachine m;
    EXPECT_EQ(m.core.set_irq_level(5), 0u);
    EXPECT_EQ(m.core.state.nmi_pending, 0u);
    EXPECT_EQ(m.core.set_irq_level(7), 5u);
    EXPECT_EQ(m.core.state.nmi_pending, 1u);
    m.core.state.nmi_pending = 0;
    EXPECT_EQ(m.core.set_irq_level(7), 7u);  // no change, no new request
    EXPECT_EQ(m.core.state.nmi_pending, 0u);
}

// Interrupt entry through the status-register instructions. The handler of level 5 is at
// 0x3000 (autovector 29); the ack charges a wait of 7 cycles.
class Cpu68kInterrupt : public ::testing::Test {
  protected:
    void SetUp() override {
        m.set_long(4 * 29, 0x3000);
        m.ack_wait = 7;
    }
    TestMachine m;
};

TEST_F(Cpu68kInterrupt, AndiToSrThatLowersTheMaskTakesAPendingLevelAtOnce) {
    m.load(0x07BA, {0x027C, 0x2000});  // ANDI #$2000,SR
    m.start(0x07BA, 0x2700);
    m.core.set_irq_level(5);
    // 20 for the ANDI, 44 for interrupt entry and 7 for the acknowledge wait, 71 in all.
    EXPECT_EQ(m.step(), 20 + 44 + 7);
    ASSERT_EQ(m.ack_levels.size(), 1u);
    EXPECT_EQ(m.ack_levels[0], 5u);
    EXPECT_EQ(m.ack_cycles[0], 0);  // the instruction's own cost is still to be charged
    EXPECT_EQ(m.core.state.pc, 0x3000u);
    // The frame is 6 bytes: the status register word at 0x7FFA and the return address at 0x7FFC.
    EXPECT_EQ(m.core.state.regs[15], 0x8000u - 6);
    EXPECT_EQ(m.word(0x8000 - 6), 0x2000u);   // SR after the ANDI
    EXPECT_EQ(m.lword(0x8000 - 4), 0x07BEu);  // the instruction after it
    // Entry raises the mask to the level taken, so another request at level 5 would be held off.
    EXPECT_EQ(m.core.state.int_mask, 5u);
    EXPECT_EQ(m.core.state.int_level, 0u);  // the ack dropped the request line
}

// Each row ends with mask 0 while level 5 is pending. The ORI row writes back the value already
// there, which shows that the check follows the write itself and not a change of the mask.
TEST_F(Cpu68kInterrupt, EveryStatusRegisterWriteChecks) {
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> code;
        int cycles;
    };
    const Case kCases[] = {
        {"MOVE #imm,SR", {0x46FC, 0x2000}, 16},
        {"ORI #imm,SR", {0x007C, 0x0000}, 20},  // with the mask already 0 in the start SR below
        {"EORI #imm,SR", {0x0A7C, 0x0700}, 20},
    };
    for (const Case& c : kCases) {
        TestMachine t;
        t.set_long(4 * 29, 0x3000);
        t.load(0x1000, c.code);
        t.start(0x1000, c.code.begin()[0] == 0x007C ? 0x2000 : 0x2700);
        t.core.set_irq_level(5);
        // These machines are built here and not by SetUp, so the 7 wait cycles are absent from the
        // sum.
        EXPECT_EQ(t.step(), c.cycles + 44) << c.name;
        EXPECT_EQ(t.core.state.pc, 0x3000u) << c.name;
        // 0x1004 lies after the two-word instruction, which proves the interrupt came after it and
        // not before.
        EXPECT_EQ(t.lword(0x8000 - 4), 0x1004u) << c.name;
    }
}

// A request must be above the mask to be taken; level 5 against mask 5 is equal and therefore
// waits. The 16 cycles are the base 12 plus 4 for the immediate word.
TEST_F(Cpu68kInterrupt, MaskedLevelWaits) {
    m.load(0x1000, {0x46FC, 0x2500});  // MOVE #$2500,SR: mask 5 holds level 5 off
    m.start(0x1000, 0x2700);
    m.core.set_irq_level(5);
    EXPECT_EQ(m.step(), 16);
    EXPECT_EQ(m.core.state.pc, 0x1004u);
    EXPECT_TRUE(m.ack_levels.empty());
}

TEST_F(Cpu68kInterrupt, NonMaskableRequestIsTakenThroughMaskSeven) {
    m.set_long(4 * 31, 0x3100);
    // The mask is 7 before and after this write, so only the pending request recorded by the rise
    // to level 7 can let the interrupt in, through autovector 24 + 7 = 31.
    m.load(0x1000, {0x46FC, 0x2700});
    m.start(0x1000, 0x2700);
    m.core.set_irq_level(7);
    m.step();
    EXPECT_EQ(m.core.state.pc, 0x3100u);
    EXPECT_EQ(m.core.state.nmi_pending, 0u);
    EXPECT_EQ(m.core.state.int_mask, 7u);
}

TEST_F(Cpu68kInterrupt, RteThatLowersTheMaskTakesTheInterruptWithThePoppedPc) {
    m.load(0x1000, {0x4E73});  // RTE
    m.start(0x1000, 0x2700);
    // A frame built by hand: status register 0x2000 at 0x7FFA and return address 0x4444 at 0x7FFC.
    m.core.state.regs[15] = 0x7FFA;
    m.set_word(0x7FFA, 0x2000);
    m.set_long(0x7FFC, 0x4444);
    m.core.set_irq_level(5);
    EXPECT_EQ(m.step(), 20 + 44 + 7);
    EXPECT_EQ(m.core.state.pc, 0x3000u);
    // op_rte stores the popped PC before it writes the status register, so the interrupt saves
    // 0x4444 and not an address near the RTE. Its frame lands where the popped one was, since A7
    // had returned to 0x8000.
    EXPECT_EQ(m.lword(0x8000 - 4), 0x4444u);
    EXPECT_EQ(m.core.state.regs[15], 0x8000u - 6);
}

TEST_F(Cpu68kInterrupt, AcknowledgeAnswersChooseTheVector) {
    struct Case {
        uint32_t answer;
        uint32_t expect_pc;  // 0: no interrupt taken
    };
    // An autovector for level 5 leads to vector 29, a spurious answer to 24, and 64 is used as the
    // vector number itself. 0x1234 lies beyond the 256 vectors, so nothing is taken and the PC
    // stays at 0x1000.
    const Case kCases[] = {{kAutovector, 0x3000}, {kSpurious, 0x3200}, {64, 0x3300}, {0x1234, 0}};
    for (const Case& c : kCases) {
        TestMachine t;
        t.set_long(4 * 29, 0x3000);
        t.set_long(4 * 24, 0x3200);
        t.set_long(4 * 64, 0x3300);
        t.ack_answer = c.answer;
        t.start(0x1000, 0x2000);
        t.core.take_interrupt(5);
        EXPECT_EQ(t.core.state.pc, c.expect_pc ? c.expect_pc : 0x1000u) << std::hex << c.answer;
    }
}

TEST_F(Cpu68kInterrupt, VectorThatReadsZeroUsesVectorFifteen) {
    m.set_long(4 * 29, 0);
    // The fallback is used when the vector's own long word reads 0, so vector 15 needs a distinct
    // address to be recognised.
    m.set_long(4 * 15, 0x3500);
    m.start(0x1000, 0x2000);
    m.core.take_interrupt(5);
    EXPECT_EQ(m.core.state.pc, 0x3500u);
    // take_interrupt is called directly, not through an instruction, so the balance shows the
    // entry cost and the wait alone.
    EXPECT_EQ(m.core.cycles_remaining, -(44 + 7));
}

TEST_F(Cpu68kInterrupt, FromUserStateThePushGoesToTheSupervisorStack) {
    m.start(0x1000, 0x0000);
    EXPECT_EQ(m.core.state.regs[15], 0x6000u);
    m.core.take_interrupt(5);
    EXPECT_EQ(m.core.state.flag_s, 1u);
    // The push must come after the switch to supervisor state; otherwise the frame would land
    // below 0x6000 on the user stack.
    EXPECT_EQ(m.core.state.regs[15], 0x8000u - 6);
    EXPECT_EQ(m.core.state.stack_pointers[kUserStack], 0x6000u);
    // The saved status register is the one from before entry, with S still clear, so that an RTE
    // can return to user state.
    EXPECT_EQ(m.word(0x8000 - 6), 0x0000u);
}

// STOP: loads SR, waits, and uses up the rest of the slice; a pending interrupt ends it at once.
TEST(Cpu68kStop, IdlesForTheRestOfTheSlice) {
    struct Case {
        int32_t remaining_before, remaining_after;
    };
    // What is left is the old balance modulo STOP's cost of 4, less that cost: 1001 leaves 1 - 4 =
    // -3, and 3 leaves 3 - 4 = -1.
    const Case kCases[] = {{1000, -4}, {1001, -3}, {0, -4}, {3, -1}};
    for (const Case& c : kCases) {
        TestMachine m;
        m.load(0x1000, {0x4E72, 0x2000});
        m.start(0x1000);
        m.core.cycles_remaining = c.remaining_before;
        m.core.step();
        EXPECT_EQ(m.core.cycles_remaining, c.remaining_after) << c.remaining_before;
        EXPECT_EQ(m.core.state.stopped, kStopBit);
        EXPECT_EQ(m.core.state.pc, 0x1004u);
        EXPECT_EQ(m.core.sr(), 0x2000u);
    }
}

TEST(Cpu68kStop, PendingInterruptIsTakenAndClearsStop) {
    TestMachine m;
    m.set_long(4 * 29, 0x3000);
    m.load(0x1000, {0x4E72, 0x2000});
    m.start(0x1000);
    m.core.set_irq_level(5);
    // The interrupt is taken inside the status register write and clears the stop bit, so op_stop
    // skips use_all_cycles and the total is just 4 + 44.
    EXPECT_EQ(m.step(), 4 + 44);
    EXPECT_EQ(m.core.state.stopped, 0u);
    EXPECT_EQ(m.core.state.pc, 0x3000u);
    EXPECT_EQ(m.lword(0x8000 - 4), 0x1004u);
}

TEST(Cpu68kStop, InUserStateIsAPrivilegeViolation) {
    TestMachine m;
    m.set_long(4 * 8, 0x3800);
    m.load(0x1000, {0x4E72, 0x2000});
    m.start(0x1000, 0x0000);
    // The exception's 34 cycles replace the table cost of 4 and are not added to it. The status
    // register stays unloaded and the stop bit unset, because the privilege test comes first.
    EXPECT_EQ(m.step(), 34);
    EXPECT_EQ(m.core.state.stopped, 0u);
    EXPECT_EQ(m.core.state.pc, 0x3800u);
    EXPECT_EQ(m.lword(0x8000 - 4), 0x1000u);  // the STOP's own address
}

// Exceptions raised by instructions cost the exception's table entry in all.
TEST(Cpu68kExceptions, FramesAndCosts) {
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> code;
        uint32_t sr;
        uint32_t vector;
        uint32_t frame_pc;
        int cycles;
    };
    // Frames for privilege violations, ILLEGAL and the line emulators hold the address of the
    // instruction itself. TRAP, TRAPV and zero divide save the following address, which is 0x1004
    // when the DIVU has an immediate word.
    const Case kCases[] = {
        {"RTE in user state", {0x4E73}, 0x0000, 8, 0x1000, 34},
        {"MOVE to SR in user state", {0x46C0}, 0x0000, 8, 0x1000, 34},
        {"ILLEGAL", {0x4AFC}, 0x2000, 4, 0x1000, 34},
        {"line A", {0xA123}, 0x2000, 10, 0x1000, 34},
        {"line F", {0xF123}, 0x2000, 11, 0x1000, 34},
        {"TRAP #3", {0x4E43}, 0x2000, 35, 0x1002, 34},
        {"TRAPV with V", {0x4E76}, 0x2002, 7, 0x1002, 34},
        {"DIVU.W D5,D6 by zero", {0x8CC5}, 0x2000, 5, 0x1002, 38},
        {"DIVU.W #0,D6", {0x8CFC, 0x0000}, 0x2000, 5, 0x1004, 38},
    };
    for (const Case& c : kCases) {
        TestMachine m;
        m.set_long(4 * c.vector, 0x3800);
        m.load(0x1000, c.code);
        // The saved word must still show the trace bit, while flag_t1 must be 0 on entry so that
        // the handler is not traced.
        m.start(0x1000, c.sr | 0x8000);  // trace bit set: cleared in the frame's new state
        m.core.state.regs[5] = 0;
        // A value whose survival shows that a zero divide leaves the destination register alone;
        // the other rows do not use it.
        m.core.state.regs[6] = 1234;
        EXPECT_EQ(m.step(), c.cycles) << c.name;
        EXPECT_EQ(m.core.state.pc, 0x3800u) << c.name;
        EXPECT_EQ(m.lword(0x8000 - 4), c.frame_pc) << c.name;
        EXPECT_EQ(m.word(0x8000 - 6), c.sr | 0x8000) << c.name;
        EXPECT_EQ(m.core.state.regs[15], 0x8000u - 6) << c.name;
        EXPECT_EQ(m.core.state.flag_s, 1u) << c.name;
        EXPECT_EQ(m.core.state.flag_t1, 0u) << c.name;
        EXPECT_EQ(m.core.state.regs[6], 1234u) << c.name;
    }
}

TEST(Cpu68kDivision, QuotientRemainderAndOverflow) {
    TestMachine m;
    m.load(0x1000, {0x8CC5, 0x8CC5});  // DIVU.W D5,D6 twice
    m.start(0x1000, 0x201F);
    m.core.state.regs[6] = 100;
    m.core.state.regs[5] = 7;
    EXPECT_EQ(m.step(), 140);  // the table cost; the run-time adds the exact correction
    // 100 / 7 is 14 with remainder 2: the remainder goes in the upper word and the quotient,
    // 0x000E, in the lower.
    EXPECT_EQ(m.core.state.regs[6], 0x2000Eu);
    EXPECT_EQ(m.core.sr() & 0x1F, 0x10u);  // X kept, N Z V C clear
    // 0x10000 / 1 does not fit in 16 bits, so the destination keeps its value. The flags go from
    // 0x0D to 0x0F because the overflow path adds V alone.
    m.core.state.regs[6] = 0x10000;
    m.core.state.regs[5] = 1;
    m.core.set_ccr(0x0D);  // N Z C set beforehand
    m.step();
    EXPECT_EQ(m.core.state.regs[6], 0x10000u);
    EXPECT_EQ(m.core.sr() & 0x1F, 0x0Fu);  // V set, N Z C kept
}

// Costs that depend on the data: the table holds the base, the handler adds the rest.
TEST(Cpu68kCosts, DataDependentCosts) {
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> code;
        uint32_t d0, d1, ccr;
        int cycles;
    };
    // The sums follow the handlers. MULU pays 2 for each of 16 set bits; MULS with 0x5555 pays the
    // same 32, since 0x5555 ^ 0xAAAA has 16 set bits. MOVEM.L of three registers is 8 + 3 * 8. A
    // shift count of 64 is 0 modulo 64 and adds nothing, while a ROR.B by 63 pays for all 63
    // steps.
    const Case kCases[] = {
        {"MULU #$FFFF,D0", {0xC0FC, 0xFFFF}, 0, 0, 0, 38 + 4 + 32},
        {"MULU D1,D0 with 0", {0xC0C1}, 5, 0, 0, 38},
        {"MULU D1,D0 with $FFFF", {0xC0C1}, 5, 0xFFFF, 0, 70},
        {"MULS D1,D0 with $5555", {0xC1C1}, 5, 0x5555, 0, 38 + 32},
        {"MOVEM.L D0-D2,-(A7)", {0x48E7, 0xE000}, 0, 0, 0, 32},
        {"MOVEM.W (A7)+,D0-D1", {0x4C9F, 0x0003}, 0, 0, 0, 12 + 8},
        {"LSL.L #8,D0", {0xE188}, 1, 0, 0, 8 + 16},
        {"LSL.W D1,D0 count 0", {0xE368}, 1, 64, 0, 6},
        {"ROR.B D1,D0 count 63", {0xE238}, 1, 63, 0, 6 + 126},
        {"BEQ.S taken", {0x6702}, 0, 0, 0x04, 10},
        {"BEQ.S not taken", {0x6702}, 0, 0, 0x00, 8},
        {"BEQ.W not taken", {0x6700, 0x0010}, 0, 0, 0x00, 12},
        {"DBRA counting", {0x51C8, 0xFFFE}, 5, 0, 0, 10},
        {"DBRA expiring", {0x51C8, 0xFFFE}, 0, 0, 0, 14},
        {"DBEQ condition true", {0x57C8, 0xFFFE}, 5, 0, 0x04, 12},
        {"SEQ D0 true", {0x57C0}, 0, 0, 0x04, 6},
        {"SEQ D0 false", {0x57C0}, 0, 0, 0x00, 4},
        {"BSET #3,D0 (cost for bit numbers 16 and up)", {0x08C0, 0x0003}, 0, 0, 0, 12},
        {"BCLR D1,D0", {0x0380}, 0, 3, 0, 10},
        {"DIVS.W D1,D0", {0x81C1}, 100, 7, 0, 158},
    };
    for (const Case& c : kCases) {
        TestMachine m;
        m.load(0x1000, c.code);
        m.start(0x1000);
        // Set for the conditional rows: 0x04 is Z, which makes BEQ, DBEQ and SEQ true.
        m.core.set_ccr(c.ccr);
        m.core.state.regs[0] = c.d0;
        m.core.state.regs[1] = c.d1;
        EXPECT_EQ(m.step(), c.cycles) << c.name;
    }
}

// A branch to itself waits for an interrupt: the rest of the slice goes at once.
TEST(Cpu68kCosts, BranchToItselfUsesUpTheSlice) {
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> code;
        int32_t before, after;
    };
    // As with STOP, the balance is reduced modulo the instruction's cost before that cost is
    // charged. BRA costs 10, so 1005 leaves 5 - 10 = -5; JMP (A0) costs 8, so 1003 leaves 3 - 8 =
    // -5. The last row branches elsewhere and pays its 10 cycles only.
    const Case kCases[] = {
        {"BRA.S *", {0x60FE}, 1000, -10},         {"BRA.S * with a remainder", {0x60FE}, 1005, -5},
        {"BRA.W *", {0x6000, 0xFFFE}, 995, -5},   {"JMP (A0) to itself", {0x4ED0}, 1003, -5},
        {"BRA.S elsewhere", {0x6002}, 1000, 990},
    };
    for (const Case& c : kCases) {
        TestMachine m;
        m.load(0x1000, c.code);
        m.start(0x1000);
        // A0 points at the instruction itself for the JMP row; the BRA rows do not read it.
        m.core.state.regs[8] = 0x1000;
        m.core.cycles_remaining = c.before;
        m.core.step();
        EXPECT_EQ(m.core.cycles_remaining, c.after) << c.name;
    }
}

}  // namespace
}  // namespace cpu68k::testing
