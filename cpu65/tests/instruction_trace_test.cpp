// Single instructions with their exact bus traces, cycle counts and results.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu65/tests/test_machines.h"

namespace cpu65::test {
namespace {

// Runs single instructions on a machine that records its bus accesses, and compares accesses,
// cycle counts and registers with expected values. The table test writes a row's bytes into
// memory, loads the registers, takes one interpreter step and checks the outcome; the defaults
// here, stack at 0xFF and program at 0x0400, let a row start from {}. The later tests call the
// interrupt, reset, fetch and branch operations directly, and one uses a bus whose reads carry
// bits above the low byte. Each test builds its own machine, so their order does not matter.
struct Regs {
    uint8_t a = 0, x = 0, y = 0, s = 0xFF, p = 0x30;
    uint16_t pc = 0x0400;
};

// One instruction with its starting state and its outcome. For LDA 0x12F0,X with X = 0x20, memory
// holds BD F0 12 at 0x0400 and 42 at 0x1310. The trace must list the three instruction bytes and
// then the read of 0x1310, the cost is 4 plus 1 for leaving page 0x12, and A ends as 0x42 with PC
// at 0x0403.
struct TraceCase {
    const char* name;
    Regs before;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> memory;  // address, bytes
    // Compared as one string, so the order, the digits and the blank after each access all count.
    // An additional dummy read fails the row even when the registers come out right.
    const char* trace;  // R/W, address, value of every bus access in order
    // The whole cost of the step, extra cycles included: a branch taken into another page is
    // written as 4, from 2 + 1 + 1.
    int cycles;
    // The complete state, so a register that the instruction leaves alone must be repeated here. P
    // is the full byte: the row that starts from P = 0x00 ends with 0x30, because the step leaves
    // bits 4 and 5 set.
    Regs after;
};

class InstructionTrace : public testing::TestWithParam<TraceCase> {};

// Needs no knowledge of the instruction under test, so a new case is just a new row.
TEST_P(InstructionTrace, BusTraceCyclesAndRegisters) {
    const TraceCase& c = GetParam();
    RecordingMachine m;
    for (const auto& [address, bytes] : c.memory) {
        // A 16-bit address, so bytes listed past 0xFFFF would go on at 0x0000, as the program
        // counter does.
        uint16_t at = address;
        // Stored directly in the array and not through the bus, so that the trace holds the
        // instruction's accesses alone.
        for (uint8_t b : bytes) m.memory[at++] = b;
    }
    Cpu65Block& cpu = m.core.cpu;
    cpu.A = c.before.a;
    cpu.X = c.before.x;
    cpu.Y = c.before.y;
    cpu.S = c.before.s;
    cpu.P = c.before.p;
    cpu.PC = c.before.pc;
    // A start other than zero shows that the step adds its cost to the count and does not
    // overwrite it.
    cpu.cycles = 1000;
    cpu.extra_cycles = 9;  // left over from an earlier step: must not count
    // Exactly one step. Its return value is the cost of this instruction, checked below both by
    // itself and through the running count.
    const int spent = m.core.cpu65_interpret();
    EXPECT_EQ(describe(m.trace), c.trace);
    EXPECT_EQ(spent, c.cycles);
    // The run loops go by this count, so it must advance by the same amount as the step returned.
    EXPECT_EQ(cpu.cycles, 1000u + static_cast<uint64_t>(c.cycles));
    EXPECT_EQ(cpu.A, c.after.a);
    EXPECT_EQ(cpu.X, c.after.x);
    EXPECT_EQ(cpu.Y, c.after.y);
    EXPECT_EQ(cpu.S, c.after.s);
    // Checks flags that must stay unchanged as well as those that the instruction sets.
    EXPECT_EQ(cpu.P, c.after.p);
    // For a jump or a taken branch this is the target: offset 0x80 at 0x0401 counts from 0x0402,
    // so it leads back 128 bytes to 0x0382.
    EXPECT_EQ(cpu.PC, c.after.pc);
}

using M = std::vector<std::pair<uint16_t, std::vector<uint8_t>>>;

// Registers are written a, x, y, s, p, pc.
const TraceCase kCases[] = {
    // Zero-page pointers and indexes wrap within page 0.
    {"LdaIndexedIndirectPointerWrapsAtFF",
     {0, 0x00, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xA1, 0xFF}}, {0x00FF, {0x34}}, {0x0000, {0x12}}, {0x1234, {0x56}}},
     "R0400:A1 R0401:FF R00FF:34 R0000:12 R1234:56 ",
     6,
     {0x56, 0x00, 0, 0xFF, 0x30, 0x0402}},
    {"LdaIndexedIndirectSumWraps",
     {0, 0x0F, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xA1, 0xF0}}, {0x00FF, {0x34}}, {0x0000, {0x12}}, {0x1234, {0x80}}},
     "R0400:A1 R0401:F0 R00FF:34 R0000:12 R1234:80 ",
     6,
     {0x80, 0x0F, 0, 0xFF, 0xB0, 0x0402}},
    {"LdaZeroPageXWraps",
     {0, 0x20, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xB5, 0xF0}}, {0x0010, {0x00}}},
     "R0400:B5 R0401:F0 R0010:00 ",
     4,
     {0x00, 0x20, 0, 0xFF, 0x32, 0x0402}},
    {"StxZeroPageYWraps",
     {0, 0x77, 0x20, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x96, 0xF0}}},
     "R0400:96 R0401:F0 W0010:77 ",
     4,
     {0, 0x77, 0x20, 0xFF, 0x30, 0x0402}},
    {"LdaIndirectIndexedCrossesPage",
     {0, 0, 0x20, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xB1, 0x40}}, {0x0040, {0xF0, 0x12}}, {0x1310, {0x01}}},
     "R0400:B1 R0401:40 R0040:F0 R0041:12 R1310:01 ",
     6,
     {0x01, 0, 0x20, 0xFF, 0x30, 0x0402}},
    {"StaIndirectIndexedNeverPaysTheCrossing",
     {0x99, 0, 0x20, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x91, 0x40}}, {0x0040, {0xF0, 0x12}}},
     "R0400:91 R0401:40 R0040:F0 R0041:12 W1310:99 ",
     6,
     {0x99, 0, 0x20, 0xFF, 0x30, 0x0402}},
    {"LdaZeroPageIndirectPointerWraps",
     {0, 0, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xB2, 0xFF}}, {0x00FF, {0x00}}, {0x0000, {0x20}}, {0x2000, {0x7F}}},
     "R0400:B2 R0401:FF R00FF:00 R0000:20 R2000:7F ",
     5,
     {0x7F, 0, 0, 0xFF, 0x30, 0x0402}},

    // Indexed absolute: reads pay the crossing, stores and read-modify-writes never do.
    {"LdaAbsoluteXCrossesPage",
     {0, 0x20, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xBD, 0xF0, 0x12}}, {0x1310, {0x42}}},
     "R0400:BD R0401:F0 R0402:12 R1310:42 ",
     5,
     {0x42, 0x20, 0, 0xFF, 0x30, 0x0403}},
    {"LdaAbsoluteXWithinPage",
     {0, 0x05, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xBD, 0xF0, 0x12}}, {0x12F5, {0x42}}},
     "R0400:BD R0401:F0 R0402:12 R12F5:42 ",
     4,
     {0x42, 0x05, 0, 0xFF, 0x30, 0x0403}},
    {"StaAbsoluteXCrossingCostsFive",
     {0x42, 0x20, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x9D, 0xF0, 0x12}}},
     "R0400:9D R0401:F0 R0402:12 W1310:42 ",
     5,
     {0x42, 0x20, 0, 0xFF, 0x30, 0x0403}},
    {"AslAbsoluteXCrossingCostsSeven",
     {0, 0x20, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x1E, 0xF0, 0x12}}, {0x1310, {0x81}}},
     "R0400:1E R0401:F0 R0402:12 R1310:81 W1310:02 ",
     7,
     {0, 0x20, 0, 0xFF, 0x31, 0x0403}},
    {"AslAbsoluteXWithinPageCostsSeven",
     {0, 0x01, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x1E, 0xF0, 0x12}}, {0x12F1, {0x40}}},
     "R0400:1E R0401:F0 R0402:12 R12F1:40 W12F1:80 ",
     7,
     {0, 0x01, 0, 0xFF, 0xB0, 0x0403}},
    {"LdxAbsoluteYCrossesPage",
     {0, 0, 0xFF, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xBE, 0x01, 0x12}}, {0x1300, {0x05}}},
     "R0400:BE R0401:01 R0402:12 R1300:05 ",
     5,
     {0, 0x05, 0xFF, 0xFF, 0x30, 0x0403}},
    {"BitAbsoluteXCrossesPage",
     {0x01, 0x10, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x3C, 0xF8, 0x12}}, {0x1308, {0xC1}}},
     "R0400:3C R0401:F8 R0402:12 R1308:C1 ",
     5,
     {0x01, 0x10, 0, 0xFF, 0xF0, 0x0403}},
    {"AbsoluteXIndexWrapsAtTopOfMemory",
     {0, 0x02, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xBD, 0xFF, 0xFF}}, {0x0001, {0x09}}},
     "R0400:BD R0401:FF R0402:FF R0001:09 ",
     5,
     {0x09, 0x02, 0, 0xFF, 0x30, 0x0403}},

    // Decimal mode adds its cycle on top of the crossing.
    {"AdcAbsoluteYDecimalAcrossPage",
     {0x15, 0, 0x20, 0xFF, 0x38, 0x0400},
     M{{0x0400, {0x79, 0xF0, 0x12}}, {0x1310, {0x27}}},
     "R0400:79 R0401:F0 R0402:12 R1310:27 ",
     6,
     {0x42, 0, 0x20, 0xFF, 0x38, 0x0403}},
    {"AdcIndirectIndexedDecimalAcrossPage",
     {0x15, 0, 0x20, 0xFF, 0x38, 0x0400},
     M{{0x0400, {0x71, 0x40}}, {0x0040, {0xF0, 0x12}}, {0x1310, {0x27}}},
     "R0400:71 R0401:40 R0040:F0 R0041:12 R1310:27 ",
     7,
     {0x42, 0, 0x20, 0xFF, 0x38, 0x0402}},

    // JMP indirect: the pointer's second byte carries into the next page.
    {"JmpIndirectPointerCarriesIntoNextPage",
     {},
     M{{0x0400, {0x6C, 0xFF, 0x12}}, {0x12FF, {0x34}}, {0x1300, {0x56}}, {0x1200, {0x99}}},
     "R0400:6C R0401:FF R0402:12 R12FF:34 R1300:56 ",
     6,
     {0, 0, 0, 0xFF, 0x30, 0x5634}},
    {"JmpAbsoluteIndexedIndirect",
     {0, 0xFF, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x7C, 0x00, 0x12}}, {0x12FF, {0x78}}, {0x1300, {0x9A}}},
     "R0400:7C R0401:00 R0402:12 R12FF:78 R1300:9A ",
     6,
     {0, 0xFF, 0, 0xFF, 0x30, 0x9A78}},
    {"JmpAbsolute",
     {},
     M{{0x0400, {0x4C, 0x34, 0x12}}},
     "R0400:4C R0401:34 R0402:12 ",
     3,
     {0, 0, 0, 0xFF, 0x30, 0x1234}},

    // Stack wrap, calls and returns.
    {"PhaAtS00WritesPage1BottomAndWraps",
     {0x5A, 0, 0, 0x00, 0x30, 0x0400},
     M{{0x0400, {0x48}}},
     "R0400:48 W0100:5A ",
     3,
     {0x5A, 0, 0, 0xFF, 0x30, 0x0401}},
    {"PlaAtSFFReadsPage1BottomAndWraps",
     {0, 0, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x68}}, {0x0100, {0x80}}},
     "R0400:68 R0100:80 ",
     4,
     {0x80, 0, 0, 0x00, 0xB0, 0x0401}},
    {"JsrAtS01PushesItsLastByteAddressAndWraps",
     {0, 0, 0, 0x01, 0x30, 0x0400},
     M{{0x0400, {0x20, 0x00, 0x30}}},
     "R0400:20 R0401:00 R0402:30 W0101:04 W0100:02 ",
     6,
     {0, 0, 0, 0xFF, 0x30, 0x3000}},
    {"RtsPullsLowThenHighAndAddsOne",
     {0, 0, 0, 0xFE, 0x30, 0x0400},
     M{{0x0400, {0x60}}, {0x01FF, {0x02}}, {0x0100, {0x04}}},
     "R0400:60 R01FF:02 R0100:04 ",
     6,
     {0, 0, 0, 0x00, 0x30, 0x0403}},
    {"RtiPullsPThenPcAndSetsBits4And5",
     {0, 0, 0, 0xFC, 0x30, 0x0400},
     M{{0x0400, {0x40}}, {0x01FD, {0xC3}}, {0x01FE, {0x34}}, {0x01FF, {0x12}}},
     "R0400:40 R01FD:C3 R01FE:34 R01FF:12 ",
     6,
     {0, 0, 0, 0xFF, 0xF3, 0x1234}},
    {"PhpPushesPWithBits4And5",
     {0, 0, 0, 0xFF, 0xC3, 0x0400},
     M{{0x0400, {0x08}}},
     "R0400:08 W01FF:F3 ",
     3,
     {0, 0, 0, 0xFE, 0xF3, 0x0401}},
    {"PlpPullingZeroLeaves30",
     {0, 0, 0, 0xFE, 0xFF, 0x0400},
     M{{0x0400, {0x28}}, {0x01FF, {0x00}}},
     "R0400:28 R01FF:00 ",
     4,
     {0, 0, 0, 0xFF, 0x30, 0x0401}},
    {"BrkPushesPcPlusOneAndP",
     {0, 0, 0, 0xFF, 0x0B, 0x0400},
     M{{0x0400, {0x00, 0xEE}}, {0xFFFE, {0x00, 0x90}}},
     "R0400:00 W01FF:04 W01FE:02 W01FD:3B RFFFE:00 RFFFF:90 ",
     7,
     {0, 0, 0, 0xFC, 0x37, 0x9000}},

    // Branches: offset always fetched; +1 taken, +1 more on a page change from the address
    // after the offset byte.
    {"BeqTakenBackwardsAcrossPage",
     {0, 0, 0, 0xFF, 0x32, 0x0400},
     M{{0x0400, {0xF0, 0x80}}},
     "R0400:F0 R0401:80 ",
     4,
     {0, 0, 0, 0xFF, 0x32, 0x0382}},
    {"BneTakenWithinPage",
     {0, 0, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xD0, 0x10}}},
     "R0400:D0 R0401:10 ",
     3,
     {0, 0, 0, 0xFF, 0x30, 0x0412}},
    {"BneNotTaken",
     {0, 0, 0, 0xFF, 0x32, 0x0400},
     M{{0x0400, {0xD0, 0x10}}},
     "R0400:D0 R0401:10 ",
     2,
     {0, 0, 0, 0xFF, 0x32, 0x0402}},
    {"BraOntoItself",
     {0, 0, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x80, 0xFE}}},
     "R0400:80 R0401:FE ",
     3,
     {0, 0, 0, 0xFF, 0x30, 0x0400}},
    {"BranchFromPageEndIntoNextPage",
     {0, 0, 0, 0xFF, 0x30, 0x04FD},
     M{{0x04FD, {0xD0, 0x10}}},
     "R04FD:D0 R04FE:10 ",
     4,
     {0, 0, 0, 0xFF, 0x30, 0x050F}},
    {"BranchPageIsThatOfTheNextInstruction",
     {0, 0, 0, 0xFF, 0x30, 0x04FE},
     M{{0x04FE, {0xD0, 0x00}}},
     "R04FE:D0 R04FF:00 ",
     3,
     {0, 0, 0, 0xFF, 0x30, 0x0500}},
    {"BbsTakenAcrossPage",
     {0, 0, 0, 0xFF, 0x30, 0x04F0},
     M{{0x04F0, {0xFF, 0x10, 0x20}}, {0x0010, {0x80}}},
     "R04F0:FF R04F1:10 R0010:80 R04F2:20 ",
     7,
     {0, 0, 0, 0xFF, 0x30, 0x0513}},
    {"BbrNotTakenOnSetBit",
     {0, 0, 0, 0xFF, 0x30, 0x04F0},
     M{{0x04F0, {0x7F, 0x10, 0x20}}, {0x0010, {0x80}}},
     "R04F0:7F R04F1:10 R0010:80 R04F2:20 ",
     5,
     {0, 0, 0, 0xFF, 0x30, 0x04F3}},
    {"Bbr0TakenOnClearBit",
     {0, 0, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x0F, 0x10, 0x05}}, {0x0010, {0xFE}}},
     "R0400:0F R0401:10 R0010:FE R0402:05 ",
     6,
     {0, 0, 0, 0xFF, 0x30, 0x0408}},

    // Bit instructions and read-modify-writes: one read, one write of the same address.
    {"Rmb5ClearsItsBit",
     {},
     M{{0x0400, {0x57, 0x33}}, {0x0033, {0xFF}}},
     "R0400:57 R0401:33 R0033:FF W0033:DF ",
     5,
     {0, 0, 0, 0xFF, 0x30, 0x0402}},
    {"Smb6SetsItsBit",
     {},
     M{{0x0400, {0xE7, 0x33}}, {0x0033, {0x00}}},
     "R0400:E7 R0401:33 R0033:00 W0033:40 ",
     5,
     {0, 0, 0, 0xFF, 0x30, 0x0402}},
    {"TsbSetsZFromAAndMThenOrs",
     {0x0F, 0, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x04, 0x33}}, {0x0033, {0xF0}}},
     "R0400:04 R0401:33 R0033:F0 W0033:FF ",
     5,
     {0x0F, 0, 0, 0xFF, 0x32, 0x0402}},
    {"TrbClearsTheBitsOfA",
     {0x0F, 0, 0, 0xFF, 0x32, 0x0400},
     M{{0x0400, {0x1C, 0x33, 0x12}}, {0x1233, {0xFF}}},
     "R0400:1C R0401:33 R0402:12 R1233:FF W1233:F0 ",
     6,
     {0x0F, 0, 0, 0xFF, 0x30, 0x0403}},
    {"IncZeroPageXWraps",
     {0, 0x01, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xF6, 0xFF}}, {0x0000, {0xFF}}},
     "R0400:F6 R0401:FF R0000:FF W0000:00 ",
     6,
     {0, 0x01, 0, 0xFF, 0x32, 0x0402}},
    {"StzAbsoluteXWritesZeroWithoutRead",
     {0, 0x20, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x9E, 0xF0, 0x12}}},
     "R0400:9E R0401:F0 R0402:12 W1310:00 ",
     5,
     {0, 0x20, 0, 0xFF, 0x30, 0x0403}},
    {"RorAccumulatorTakesCarryIn",
     {0x01, 0, 0, 0xFF, 0x31, 0x0400},
     M{{0x0400, {0x6A}}},
     "R0400:6A ",
     2,
     {0x80, 0, 0, 0xFF, 0xB1, 0x0401}},

    // BIT immediate changes Z only; the memory forms copy bits 7 and 6 into N and V.
    {"BitImmediateZeroSetsZOnly",
     {0xFF, 0, 0, 0xFF, 0xF0, 0x0400},
     M{{0x0400, {0x89, 0x00}}},
     "R0400:89 R0401:00 ",
     2,
     {0xFF, 0, 0, 0xFF, 0xF2, 0x0402}},
    {"BitAbsoluteSetsNVAndZ",
     {0x3F, 0, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0x2C, 0x00, 0x20}}, {0x2000, {0xC0}}},
     "R0400:2C R0401:00 R0402:20 R2000:C0 ",
     4,
     {0x3F, 0, 0, 0xFF, 0xF2, 0x0403}},

    // Compares.
    {"CmpEqualSetsZAndC",
     {0x40, 0, 0, 0xFF, 0x30, 0x0400},
     M{{0x0400, {0xC9, 0x40}}},
     "R0400:C9 R0401:40 ",
     2,
     {0x40, 0, 0, 0xFF, 0x33, 0x0402}},
    {"CpxBelowSetsNAndClearsC",
     {0, 0x10, 0, 0xFF, 0x31, 0x0400},
     M{{0x0400, {0xE0, 0x20}}},
     "R0400:E0 R0401:20 ",
     2,
     {0, 0x10, 0, 0xFF, 0xB0, 0x0402}},

    // Undefined opcodes: no bus access beyond the opcode fetch. WAI and STP are NOP1.
    {"Nop2At02SkipsItsOperandUnread",
     {},
     M{{0x0400, {0x02, 0xEE}}},
     "R0400:02 ",
     2,
     {0, 0, 0, 0xFF, 0x30, 0x0402}},
    {"Nop2At44", {}, M{{0x0400, {0x44}}}, "R0400:44 ", 2, {0, 0, 0, 0xFF, 0x30, 0x0402}},
    {"Nop2At54", {}, M{{0x0400, {0x54}}}, "R0400:54 ", 2, {0, 0, 0, 0xFF, 0x30, 0x0402}},
    {"Nop2AtF4", {}, M{{0x0400, {0xF4}}}, "R0400:F4 ", 2, {0, 0, 0, 0xFF, 0x30, 0x0402}},
    {"Nop3At5C", {}, M{{0x0400, {0x5C}}}, "R0400:5C ", 2, {0, 0, 0, 0xFF, 0x30, 0x0403}},
    {"Nop3AtDC", {}, M{{0x0400, {0xDC}}}, "R0400:DC ", 2, {0, 0, 0, 0xFF, 0x30, 0x0403}},
    {"Nop3AtFC", {}, M{{0x0400, {0xFC}}}, "R0400:FC ", 2, {0, 0, 0, 0xFF, 0x30, 0x0403}},
    {"Nop1At03", {}, M{{0x0400, {0x03}}}, "R0400:03 ", 1, {0, 0, 0, 0xFF, 0x30, 0x0401}},
    {"WaiIsNop1",
     {0, 0, 0, 0xFF, 0x00, 0x0400},
     M{{0x0400, {0xCB}}},
     "R0400:CB ",
     1,
     {0, 0, 0, 0xFF, 0x30, 0x0401}},
    {"StpIsNop1", {}, M{{0x0400, {0xDB}}}, "R0400:DB ", 1, {0, 0, 0, 0xFF, 0x30, 0x0401}},
    {"NopEA", {}, M{{0x0400, {0xEA}}}, "R0400:EA ", 2, {0, 0, 0, 0xFF, 0x30, 0x0401}},

    // PC wraps from 0xFFFF to 0x0000.
    {"OpcodeAtFFFFReadsItsOperandAt0000",
     {0, 0, 0, 0xFF, 0x30, 0xFFFF},
     M{{0xFFFF, {0xA9}}, {0x0000, {0x07}}},
     "RFFFF:A9 R0000:07 ",
     2,
     {0x07, 0, 0, 0xFF, 0x30, 0x0001}},
    {"Nop1AtFFFFWrapsPc",
     {0, 0, 0, 0xFF, 0x30, 0xFFFF},
     M{{0xFFFF, {0x0B}}},
     "RFFFF:0B ",
     1,
     {0, 0, 0, 0xFF, 0x30, 0x0000}},
};

INSTANTIATE_TEST_SUITE_P(Cases, InstructionTrace, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TraceCase>& info) {
                             // Becomes part of the test's name, so two rows must not share a name,
                             // and GoogleTest accepts only letters, digits and underscores in it.
                             return std::string(info.param.name);
                         });

// A bus that returns more than 8 significant bits: only the low byte reaches the registers.
struct WideBus {
    // Not owned: the buffer must outlive the core and hold all 65,536 addresses, as no access is
    // range-checked.
    uint8_t* memory;
    // Returns int so that the set bits 8 to 10 reach the core; a uint8_t return type would drop
    // them here and leave the test nothing to check.
    int read(uint16_t address) const { return 0x700 | memory[address]; }
    // Can be const because it changes the memory pointed to, not the bus object.
    void write(uint16_t address, uint8_t value) const { memory[address] = value; }
};

TEST(InterpreterStep, OnlyTheLowByteOfAWideBusReadCounts) {
    std::vector<uint8_t> memory(0x10000, 0);
    // LDA absolute from 0x2000. The opcode and both address bytes pass through the wide bus too,
    // so they arrive as 0x7AD, 0x700 and 0x720 and must be cut down before use.
    memory[0x0400] = 0xAD;
    memory[0x0401] = 0x00;
    memory[0x0402] = 0x20;
    // Zero is the telling value: the bus returns 0x700 for it, which is not zero until the upper
    // bits are dropped.
    memory[0x2000] = 0x00;
    Cpu65Core<WideBus> core{WideBus{memory.data()}};
    core.cpu.PC = 0x0400;
    core.cpu65_interpret();
    // A holds 8 bits and would show 0x00 even if the wide value were assigned to it, so this check
    // alone proves little.
    EXPECT_EQ(core.cpu.A, 0x00);
    // The decisive check: Z worked out from the uncut 0x700 would be clear.
    EXPECT_EQ(core.cpu.P & kFlagZ, kFlagZ);
    // Three bytes on from 0x0400, which shows that the opcode was recognised as a three-byte
    // instruction despite the upper bits.
    EXPECT_EQ(core.cpu.PC, 0x0403);
}

// The entries the run loops call between instructions.
TEST(InterruptEntry, IrqPushesPcAndPWithBClearThroughTheWrappingStack) {
    RecordingMachine m;
    m.load(0xFFFE, {0x00, 0x90});
    Cpu65Block& cpu = m.core.cpu;
    // Leaves room for two pushes before the stack pointer wraps, so the third push lands at the
    // top of page 1.
    cpu.S = 0x01;
    // Every bit is set except bit 5, so both changes made to the pushed copy can be seen.
    cpu.P = 0xDF;
    cpu.PC = 0xABCD;
    cpu.cycles = 500;
    m.core.cpu65_irq();
    // PC goes out high byte first, then P as 0xEF: 0xDF with bit 4 cleared and bit 5 set. The
    // vector is read after the pushes, low byte first.
    EXPECT_EQ(describe(m.trace), "W0101:AB W0100:CD W01FF:EF RFFFE:00 RFFFF:90 ");
    // Three pushes from 0x01: 0x00, then 0xFF after the wrap, then 0xFE.
    EXPECT_EQ(cpu.S, 0xFE);
    EXPECT_EQ(cpu.P, 0xD7);
    EXPECT_EQ(cpu.PC, 0x9000);
    // The entry adds its 7 cycles to the count itself, so a caller must not add them again.
    EXPECT_EQ(cpu.cycles, 507u);
}

TEST(InterruptEntry, NmiUsesItsOwnVector) {
    RecordingMachine m;
    // Only the vector at 0xFFFA is filled in; a read of the IRQ vector at 0xFFFE would show in the
    // trace and miss the target 0x1234.
    m.load(0xFFFA, {0x34, 0x12});
    Cpu65Block& cpu = m.core.cpu;
    cpu.S = 0x01;
    cpu.P = 0xDF;
    cpu.PC = 0xABCD;
    m.core.cpu65_nmi();
    // The pushes equal those of an IRQ from the same state; just the two vector reads differ.
    EXPECT_EQ(describe(m.trace), "W0101:AB W0100:CD W01FF:EF RFFFA:34 RFFFB:12 ");
    EXPECT_EQ(cpu.S, 0xFE);
    EXPECT_EQ(cpu.P, 0xD7);
    EXPECT_EQ(cpu.PC, 0x1234);
    EXPECT_EQ(cpu.cycles, 7u);
}

TEST(InterruptEntry, IrqDoesNotLookAtTheIFlag) {
    RecordingMachine m;
    Cpu65Block& cpu = m.core.cpu;
    cpu.S = 0xFF;
    cpu.P = 0x04;
    cpu.PC = 0x0400;
    m.core.cpu65_irq();
    // Three bytes were pushed, so the entry was not skipped.
    EXPECT_EQ(cpu.S, 0xFC);
    // P is the third push from 0xFF and so lies at 0x01FD. 0x04 is stored as 0x24, with bit 5 set
    // and B clear.
    EXPECT_EQ(m.memory[0x01FD], 0x24);
    EXPECT_EQ(cpu.cycles, 7u);
}

TEST(InterruptEntry, InterruptAndRtiCostThirteenCyclesAndRestoreP) {
    RecordingMachine m;
    m.load(0xFFFE, {0x00, 0x90});
    m.load(0x9000, {0x40});  // RTI
    Cpu65Block& cpu = m.core.cpu;
    cpu.S = 0xFF;
    // N, V, D and C are set. D matters here: the entry clears it, so only the pull from the stack
    // can bring it back.
    cpu.P = 0xC9;
    cpu.PC = 0x1234;
    // Must come before the step, since it moves PC to 0x9000, where the RTI waits.
    m.core.cpu65_irq();
    m.core.cpu65_interpret();
    // 7 for the entry and 6 for the RTI.
    EXPECT_EQ(cpu.cycles, 13u);
    // The exact address that was pushed. RTI does not add one as RTS does.
    EXPECT_EQ(cpu.PC, 0x1234);
    // The stack held 0xE9, which is 0xC9 with bit 5 set; the pull sets bit 4 as well, giving 0xF9.
    EXPECT_EQ(cpu.P, 0xF9);
    EXPECT_EQ(cpu.S, 0xFF);
}

TEST(ResetEntry, ResetSetsSAndPAndReadsTheVectorLowFirst) {
    RecordingMachine m;
    m.load(0xFFFC, {0x00, 0xFF});
    Cpu65Block& cpu = m.core.cpu;
    cpu.A = 1;
    cpu.X = 2;
    cpu.Y = 3;
    cpu.P = 0xDF;
    cpu.S = 0x12;
    cpu.cycles = 77;
    m.core.cpu65_reset();
    // Two vector reads and nothing else: unlike an interrupt, this entry pushes nothing.
    EXPECT_EQ(describe(m.trace), "RFFFC:00 RFFFD:FF ");
    // From 0xDF, D is cleared and I, bit 4 and bit 5 are set, while N, V, Z and C keep their
    // values.
    EXPECT_EQ(cpu.P, 0xF7);
    // A fixed value that does not depend on the 0x12 held before.
    EXPECT_EQ(cpu.S, 0xFD);
    EXPECT_EQ(cpu.PC, 0xFF00);
    // Reset adds no cycles, so a caller that wants its duration counted has to add it.
    EXPECT_EQ(cpu.cycles, 77u);
    // A, X and Y keep 1, 2 and 3.
    EXPECT_EQ(cpu.A + cpu.X + cpu.Y, 6);
}

// cpu65_fetch and cpu65_branch as the operations the interpreter is built from.
TEST(InterpreterOperations, FetchAndBranchWorkOnTheBlock) {
    RecordingMachine m;
    // The first byte is for the plain fetch, the second is the branch offset that follows it.
    m.load(0x04FE, {0x11, 0x10});
    Cpu65Block& cpu = m.core.cpu;
    cpu.PC = 0x04FE;
    EXPECT_EQ(m.core.cpu65_fetch(), 0x11);
    EXPECT_EQ(cpu.PC, 0x04FF);
    // Clears what could be left in the count, as no interpreter step does it for these direct
    // calls.
    cpu.extra_cycles = 0;
    // A nonzero argument takes the branch. The offset 0x10 is fetched at 0x04FF, which moves PC to
    // 0x0500, and the target counts from there: 0x0510.
    m.core.cpu65_branch(1);
    EXPECT_EQ(cpu.PC, 0x0510);
    EXPECT_EQ(cpu.extra_cycles, 1);  // 0x0500 and 0x0510 share a page
    // Placed where the first branch landed, so the next call fetches it as its offset.
    m.load(0x0510, {0x7F});
    // Not taken, but the offset byte is still fetched and passed over: PC becomes 0x0511, not
    // 0x0590.
    m.core.cpu65_branch(0);
    EXPECT_EQ(cpu.PC, 0x0511);
    // Still the 1 from the first branch; an untaken branch adds nothing and does not reset the
    // count.
    EXPECT_EQ(cpu.extra_cycles, 1);
}

}  // namespace
}  // namespace cpu65::test
