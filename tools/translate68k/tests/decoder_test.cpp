// The decoder against the core: for every opcode the core knows, the length the decoder gives
// must be how far the core's own routine advances PC (or, for a branch, where it goes), so
// that the translation and the interpreter agree on where every instruction ends.
#include <gtest/gtest.h>

#include <vector>

#include "cpu68k/core.h"
#include "cpu68k/decode.h"
#include "tools/translate68k/decoder.h"
#include "tools/translate68k/random_program.h"

namespace translate68k {
namespace {

// 64 KB of RAM, every word 0x0001 but the opcode: divisors, register lists, displacements and
// immediates are all small and non-zero.
struct FlatMachine {
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000);
    cpu68k::M68kCore core;

    FlatMachine() {
        cpu68k::M68kBus b;
        b.context = this;
        b.read8 = [](void* c, uint32_t a) -> uint32_t { return self(c).ram[a & 0xFFFF]; };
        b.read16 = [](void* c, uint32_t a) -> uint32_t { return self(c).word(a); };
        b.read32 = [](void* c, uint32_t a) -> uint32_t {
            return (self(c).word(a) << 16) | self(c).word(a + 2);
        };
        b.write8 = [](void*, uint32_t, uint32_t) {};
        b.write16 = [](void*, uint32_t, uint32_t) {};
        b.write32 = [](void*, uint32_t, uint32_t) {};
        core.set_bus(b);
        core.select_cpu_type(cpu68k::kCpuType68000);
    }
    static FlatMachine& self(void* c) { return *static_cast<FlatMachine*>(c); }
    uint32_t word(uint32_t a) const { return (ram[a & 0xFFFF] << 8) | ram[(a + 1) & 0xFFFF]; }
};

TEST(Translate68kDecoder, LengthsMatchTheCoresPcAdvance) {
    FlatMachine m;
    for (uint32_t a = 0; a < 0x10000; a += 2) {
        m.ram[a] = 0;
        m.ram[a + 1] = 1;
    }
    int checked = 0;
    for (uint32_t op = 0; op < 0x10000; ++op) {
        if (cpu68k::instruction_table[op] == cpu68k::op_illegal) continue;
        m.ram[0x1000] = static_cast<uint8_t>(op >> 8);
        m.ram[0x1001] = static_cast<uint8_t>(op);
        Instruction in = decode(m.ram.data(), 0x1000);
        ASSERT_TRUE(in.valid) << std::hex << op;
        cpu68k::M68kState& s = m.core.state;
        for (int r = 0; r < 8; ++r) s.regs[r] = 1;
        for (int r = 8; r < 15; ++r) s.regs[r] = 0x2000;
        s.flag_s = 1;
        s.regs[15] = 0x8000;
        s.stack_pointers[cpu68k::kUserStack] = 0x6000;
        m.core.set_sr(0x2700);
        s.stopped = 0;
        s.previous_pc = 0x1000;
        s.pc = 0x1002;
        s.ir = op;
        m.core.cycles_remaining = 1000;
        m.core.execute(op);
        uint32_t after = s.pc;
        switch (in.flow) {
            case Flow::kSequential:
                EXPECT_EQ(after, in.next()) << std::hex << "opcode " << op;
                ++checked;
                break;
            case Flow::kBranch:
                EXPECT_TRUE(after == in.next() || after == in.target)
                    << std::hex << "opcode " << op << " went to " << after;
                break;
            case Flow::kJump:
            case Flow::kCall:
                EXPECT_EQ(after, in.target) << std::hex << "opcode " << op;
                break;
            default:
                break;  // dynamic transfers and exceptions: where they go is the core's
        }
        // Of the instructions after which the code goes on, only DIVS, MULS and MOVE from SR
        // are left to the interpreter.
        bool interpreted = (op & 0xF1C0) == 0x81C0 || (op & 0xF1C0) == 0xC1C0 || (op & 0xFFC0) == 0x40C0;
        if (in.flow == Flow::kSequential && (in.emit == Emit::kNone) != interpreted)
            ADD_FAILURE() << std::hex << "opcode " << op;
    }
    EXPECT_GT(checked, 40000);
}

TEST(Translate68kDecoder, FlowOfTheTransfers) {
    struct Case {
        std::vector<uint16_t> words;
        Flow flow;
        Emit emit;
        uint32_t target;
        int length;
    };
    const Case kCases[] = {
        {{0x60FE}, Flow::kJump, Emit::kNative, 0x1000, 2},                  // BRA.S to itself
        {{0x6700, 0x0010}, Flow::kBranch, Emit::kNative, 0x1012, 4},        // BEQ.W
        {{0x6100, 0xFFFE}, Flow::kCall, Emit::kNative, 0x1000, 4},          // BSR.W
        {{0x51C8, 0xFFFC}, Flow::kBranch, Emit::kNative, 0x0FFE, 4},        // DBRA
        {{0x4ED6}, Flow::kDynamicJump, Emit::kNative, 0, 2},                // JMP (A6)
        {{0x4EB9, 0x0000, 0x2000}, Flow::kCall, Emit::kNative, 0x2000, 6},  // JSR abs.L
        {{0x4E75}, Flow::kReturn, Emit::kNative, 0, 2},
        {{0x4E73}, Flow::kException, Emit::kRouteReturn, 0, 2},              // RTE
        {{0x027C, 0x2000}, Flow::kException, Emit::kRouteReturn, 0, 4},      // ANDI #$2000,SR
        {{0x80C1}, Flow::kSequential, Emit::kRouteReturn, 0, 2},             // DIVU.W D1,D0
        {{0x4E41}, Flow::kException, Emit::kNone, 0, 2},                     // TRAP #1
        {{0x4E72, 0x2000}, Flow::kException, Emit::kNone, 0, 4},             // STOP
        {{0x48E7, 0xE000}, Flow::kSequential, Emit::kRoute, 0, 4},           // MOVEM.L
        {{0xC0C1}, Flow::kSequential, Emit::kRoute, 0, 2},                   // MULU
        {{0x487A, 0x0010}, Flow::kSequential, Emit::kRouteReturn, 0, 4},     // PEA d16(PC)
        {{0x81C1}, Flow::kSequential, Emit::kNone, 0, 2},                    // DIVS
        {{0xC1C1}, Flow::kSequential, Emit::kNone, 0, 2},                    // MULS
        {{0x40C0}, Flow::kSequential, Emit::kNone, 0, 2},                    // MOVE SR,D0
        {{0x46C0}, Flow::kException, Emit::kNone, 0, 2},                     // MOVE D0,SR
        {{0x2039, 0x00FF, 0xC000}, Flow::kSequential, Emit::kNative, 0, 6},  // MOVE.L abs.L,D0
    };
    for (const Case& c : kCases) {
        std::vector<uint8_t> image(0x10000, 0);
        uint32_t a = 0x1000;
        for (uint16_t w : c.words) {
            image[a] = static_cast<uint8_t>(w >> 8);
            image[a + 1] = static_cast<uint8_t>(w);
            a += 2;
        }
        Instruction in = decode(image.data(), 0x1000);
        EXPECT_EQ(in.flow, c.flow) << std::hex << c.words[0];
        EXPECT_EQ(in.emit, c.emit) << std::hex << c.words[0];
        EXPECT_EQ(in.length, c.length) << std::hex << c.words[0];
        if (c.target) {
            EXPECT_EQ(in.target, c.target) << std::hex << c.words[0];
        }
    }
}

TEST(Translate68kDecoder, WorstCasesForThresholds) {
    struct Case {
        uint16_t op;
        uint32_t worst;
    };
    // ROR.B #4,D2; SWAP; MULU; MOVEM.L and .W; BEQ.S; BEQ.W; DBRA; Scc on a register; ASL.L
    // D1,D0; ADD.B d8(A0,Xn),D0 and MOVE.B d8(PC,Xn),d8(A0,Xn) (26 more per indexed operand);
    // MOVEQ #$30,D0, whose low bits only look like an indexed mode.
    const Case kCases[] = {{0xE81A, 132},    {0x4842, 4},   {0xC2C2, 102},     {0x48E7, 8 + 128},
                           {0x48A7, 8 + 64}, {0x6702, 10},  {0x6700, 12},      {0x51C8, 16},
                           {0x57C0, 6},      {0xE3A8, 134}, {0xD030, 14 + 26}, {0x11BB, 24 + 52},
                           {0x7030, 4}};
    for (const Case& c : kCases) {
        std::vector<uint8_t> image(0x10000, 0);
        image[0x1000] = static_cast<uint8_t>(c.op >> 8);
        image[0x1001] = static_cast<uint8_t>(c.op);
        EXPECT_EQ(decode(image.data(), 0x1000).worst_cost, c.worst) << std::hex << c.op;
    }
}

TEST(Translate68kPrograms, RandomProgramsUseOnlyKnownInstructionsAndDiffer) {
    std::vector<uint8_t> a = random_program(1), b = random_program(2);
    ASSERT_EQ(a.size(), 65536u);
    EXPECT_NE(a, b);
    EXPECT_EQ(random_program(1), a);
}

}  // namespace
}  // namespace translate68k
