// The stand-in's translation: the timing examples at the addresses the stand-in shares with
// the real firmware, run by the chunks themselves, and the whole stand-in in lock-step with
// the interpreter over boot, keys, moves and a search.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ams_standin_translation.h"
#include "machines/amsterdam/firmware.h"
#include "machines/amsterdam/front_end.h"
#include "machines/amsterdam/operation.h"
#include "machines/amsterdam/power_on.h"
#include "machines/amsterdam/tests/machine_state.h"
#include "machines/amsterdam/tests/standin.h"

namespace brisel::amsterdam::test {
namespace {

class AmsStandInTranslated : public ::testing::Test {
  protected:
    void SetUp() override {
        use_stand_in(kStandIn0, &ams_standin_translation());
        ASSERT_EQ(ams_start(), 1);
        ASSERT_NE(ams_active_translation(), nullptr) << "the translation must be taken for its own image";
    }
    // Calls the chunk holding pc, as the dispatcher does.
    void call_chunk(uint32_t pc) {
        const AmsTranslation& t = *ams_active_translation();
        ams_cpu.state.pc = pc;
        uint8_t chunk = t.chunk_index[pc / 2];
        ASSERT_NE(chunk, 0) << std::hex << pc << " is no entry PC";
        t.chunk_table[chunk]();
    }
};

TEST_F(AmsStandInTranslated, ABlockIsNotRunWhenItsThresholdIsAllThatIsLeft) {
    ams_cpu.cycles_remaining = 132;  // ROR.B #4,D2 may take 132 cycles
    call_chunk(0x6CB8);
    EXPECT_EQ(ams_cpu.state.pc, 0x6CB8u);
    EXPECT_EQ(ams_cpu.cycles_remaining, 132);
    // The dispatcher then interprets ROR (14) and SWAP (4) and enters the next block.
    ams_cpu.state.regs[2] = 0x12345678;
    ams_step();
    ams_step();
    EXPECT_EQ(ams_cpu.cycles_remaining, 114);
    EXPECT_EQ(ams_cpu.state.pc, 0x6CBCu);
    EXPECT_NE(ams_active_translation()->chunk_index[0x6CBC / 2], 0);
}

TEST_F(AmsStandInTranslated, AChunkCalledWithAPcItDoesNotHoldChangesNothing) {
    const AmsTranslation& t = *ams_active_translation();
    // 0x6CBA lies between two entry PCs of its chunk; 0x07BA belongs to another chunk than
    // 0x6CB8's; an odd PC is no entry of any chunk.
    ASSERT_NE(t.chunk_index[0x07BA / 2], t.chunk_index[0x6CB8 / 2]);
    const uint32_t kPcs[] = {0x6CBA, 0x07BA, 0x6CB9};
    for (uint32_t pc : kPcs) {
        ams_cpu.state.pc = pc;
        ams_cpu.cycles_remaining = 1000;
        MachineState before = MachineState::now();
        t.chunk_table[t.chunk_index[0x6CB8 / 2]]();
        EXPECT_EQ(MachineState::now().difference(before), "") << std::hex << pc;
    }
}

TEST_F(AmsStandInTranslated, JumpToItselfUsesUpTheSlice) {
    ams_cpu.cycles_remaining = 103;
    ams_cpu.state.regs[14] = 0x2980;  // A6
    call_chunk(0x297E);
    EXPECT_EQ(ams_cpu.cycles_remaining, -5);  // SWAP leaves 99; 99 mod 8 - 8
    EXPECT_EQ(ams_cpu.state.pc, 0x2980u);
    // The JMP was the last instruction performed, as the interpreter would leave it.
    EXPECT_EQ(ams_cpu.state.previous_pc, 0x2980u);
    EXPECT_EQ(ams_cpu.state.ir, 0x4ED6u);
}

// The worked examples of the core-state route, each run by the chunk that holds it, from a
// state the case sets up. Supervisor state, interrupt mask 7 and A7 = kStack unless the case
// changes them; examples that end with an RTS return to kOut, outside every chunk.
constexpr uint32_t kStack = 0xFFFF00;
constexpr uint32_t kUserStack = 0xFFFE00;
constexpr uint32_t kOut = 0x00FF0000;
constexpr uint32_t kRts = 16;
constexpr uint32_t kHandler = 0x03B8;

struct RouteCase {
    const char* name;
    uint32_t pc;
    void (*set_up)(cpu68k::M68kState&);
    int32_t cost;
    uint32_t pc_after;
    void (*check)(const cpu68k::M68kState&);
};

uint32_t ram32_at(uint32_t address) { return ams_load32(ams_offset(address)); }
uint32_t ram16_at(uint32_t address) { return ams_load16(ams_offset(address)); }
void push_long(cpu68k::M68kState& s, uint32_t v) {
    s.regs[15] -= 4;
    ams_store32(ams_offset(s.regs[15]), v);
}
// A frame for RTE: status register on top of the PC.
void push_frame(cpu68k::M68kState& s, uint32_t sr, uint32_t pc) {
    push_long(s, pc);
    s.regs[15] -= 2;
    ams_store16(ams_offset(s.regs[15]), sr);
}
void user_state(cpu68k::M68kState& s) {
    ams_cpu.set_sr(0x0000);  // A7 becomes the user stack pointer
    s.regs[15] = kUserStack;
}
void irq5_pending(cpu68k::M68kState&) {
    ams_cpu.set_irq_level(5);
    ams_run.irq5_raised = 1;
}

const RouteCase kRouteCases[] = {
    {"DIVU.W D5,D6: 100 / 7", 0x7100,
     [](cpu68k::M68kState& s) {
         s.regs[6] = 100;
         s.regs[5] = 7;
         ams_cpu.set_sr(0x271F);  // every condition flag set before
     },
     130, 0x7102,
     [](const cpu68k::M68kState& s) {
         EXPECT_EQ(s.regs[6], 0x2000Eu);         // remainder 2, quotient 14
         EXPECT_EQ(ams_cpu.sr() & 0x1F, 0x10u);  // X kept; N, Z, V and C clear
         EXPECT_EQ(s.previous_pc, 0x7100u);
         EXPECT_EQ(s.ir, 0x8CC5u);
     }},
    {"DIVU.W overflow: 0x10000 / 1", 0x7100,
     [](cpu68k::M68kState& s) {
         s.regs[6] = 0x10000;
         s.regs[5] = 1;
         ams_cpu.set_sr(0x270D);  // N, Z and C set
     },
     10, 0x7102,
     [](const cpu68k::M68kState& s) {
         EXPECT_EQ(s.regs[6], 0x10000u);
         EXPECT_EQ(ams_cpu.sr() & 0x1F, 0x0Fu);  // V set, N Z C kept
     }},
    {"DIVU.W by zero in user state", 0x7100,
     [](cpu68k::M68kState& s) {
         user_state(s);
         s.regs[6] = 5;
         s.regs[5] = 0x10000;  // the low word, the divisor, is 0
         ams_cpu.set_ccr(0x04);
     },
     38, 0, /* the vector-5 handler */
     [](const cpu68k::M68kState& s) {
         EXPECT_EQ(s.pc, ams_load32(kRomOffset + 4 * 5));
         EXPECT_EQ(s.regs[15], kStack - 6);  // the interrupt stack pointer less the frame
         EXPECT_EQ(s.flag_s, 1u);
         EXPECT_EQ(s.flag_t1 | s.flag_t0, 0u);
         EXPECT_EQ(s.stack_pointers[cpu68k::kUserStack], kUserStack);
         EXPECT_EQ(ram16_at(kStack - 6), 0x0004u);  // the status register before the trap
         EXPECT_EQ(ram32_at(kStack - 4), 0x7102u);
         EXPECT_EQ(s.regs[6], 5u);
     }},
    {"RTE in user state", 0x7110, user_state, 34, 0,
     [](const cpu68k::M68kState& s) {
         EXPECT_EQ(s.pc, ams_load32(kRomOffset + 4 * 8));
         EXPECT_EQ(ram32_at(kStack - 4), 0x7110u);  // the RTE's own address
         EXPECT_EQ(s.regs[15], kStack - 6);
         EXPECT_EQ(s.stack_pointers[cpu68k::kUserStack], kUserStack);  // nothing popped
     }},
    {"RTE with nothing pending", 0x7110, [](cpu68k::M68kState& s) { push_frame(s, 0x2700, 0x0800); }, 20,
     0x0800, [](const cpu68k::M68kState& s) { EXPECT_EQ(s.regs[15], kStack); }},
    {"RTE lowering the mask below a pending IRQ 5", 0x7110,
     [](cpu68k::M68kState& s) {
         push_frame(s, 0x2000, 0x0800);
         irq5_pending(s);
     },
     20 + 44 + 11 /* the wait at t = 239,000 + the RTE's 20 */, kHandler,
     [](const cpu68k::M68kState& s) {
         EXPECT_EQ(s.regs[15], kStack - 6);
         EXPECT_EQ(ram32_at(kStack - 4), 0x0800u);  // the address just popped
         EXPECT_EQ(ram16_at(kStack - 6), 0x2000u);
         EXPECT_EQ(s.int_mask, 5u);
         EXPECT_EQ(ams_run.irq5_raised, 0u);
     }},
    {"ANDI #$2000,SR with nothing pending", 0x07BA, nullptr, 20, 0x07BE,
     [](const cpu68k::M68kState& s) { EXPECT_EQ(s.int_mask, 0u); }},
    {"ANDI #$2000,SR with IRQ 5 pending", 0x07BA, irq5_pending, 20 + 44 + 11, kHandler,
     [](const cpu68k::M68kState& s) {
         EXPECT_EQ(ram32_at(kStack - 4), 0x07BEu);
         EXPECT_EQ(s.previous_pc, 0x07BAu);
     }},
    {"MULU.W D2,D1 by 0xFFFF", 0x7120,
     [](cpu68k::M68kState& s) {
         s.regs[2] = 0xFFFF;
         s.regs[1] = 3;
         push_long(s, kOut);
     },
     70 + kRts, kOut, [](const cpu68k::M68kState& s) { EXPECT_EQ(s.regs[1], 3u * 0xFFFF); }},
    {"MULU.W D2,D1 by 0", 0x7120,
     [](cpu68k::M68kState& s) {
         s.regs[2] = 0xFFFF0000;
         push_long(s, kOut);
     },
     38 + kRts, kOut, [](const cpu68k::M68kState& s) { EXPECT_EQ(s.regs[1], 0u); }},
    {"MOVEM.L D0-D2,-(A7)", 0x7130,
     [](cpu68k::M68kState& s) {
         s.regs[0] = kOut;  // the RTS after it returns through D0's copy
         s.regs[1] = 0x11111111;
         s.regs[2] = 0x22222222;
     },
     32 + kRts, kOut,
     [](const cpu68k::M68kState& s) {
         EXPECT_EQ(s.regs[15], kStack - 8);
         EXPECT_EQ(ram32_at(kStack - 4), 0x22222222u);
         EXPECT_EQ(ram32_at(kStack - 8), 0x11111111u);
     }},
    {"PEA d16(PC)", 0x7140, nullptr, 16, 0x7144,
     [](const cpu68k::M68kState& s) {
         EXPECT_EQ(s.regs[15], kStack - 4);
         EXPECT_EQ(ram32_at(kStack - 4), 0x7146u);
         EXPECT_EQ(ams_run.in_instruction, 0u);
     }},
};

TEST_F(AmsStandInTranslated, CoreStateRouteWorkedExamples) {
    for (const RouteCase& c : kRouteCases) {
        SCOPED_TRACE(c.name);
        cpu68k::M68kState& s = ams_cpu.state;
        ams_cpu.set_irq_level(0);
        ams_run.irq5_raised = 0;
        s.flag_s = 1;
        ams_cpu.set_sr(0x2700);
        s.regs[15] = kStack;
        ams_run.cycles_granted = 240000;
        ams_cpu.cycles_remaining = 1000;  // the acknowledge's t is then 239,000 + the cost so far
        if (c.set_up) c.set_up(s);
        call_chunk(c.pc);
        EXPECT_EQ(1000 - ams_cpu.cycles_remaining, c.cost);
        if (c.pc_after != 0) {
            EXPECT_EQ(s.pc, c.pc_after);
        }
        EXPECT_EQ(ams_run.in_instruction, 0u);
        c.check(s);
    }
}

TEST_F(AmsStandInTranslated, ZeroDivideFromTranslatedCode) {
    cpu68k::M68kState& s = ams_cpu.state;
    s.regs[13] = kRamBase;                         // A5: the stand-in's variables
    ams_store32(ams_offset(kRamBase + 0x11C), 8);  // the node count: 8 & 7 = 0, the divisor
    s.flag_s = 1;
    ams_cpu.set_sr(0x2704);
    s.regs[15] = kStack;
    ams_cpu.cycles_remaining = 1000;
    call_chunk(0x4730);
    // MOVE.L d16(A5),D4 16, MOVEQ 4, AND.L 8, then the division by zero 38.
    EXPECT_EQ(1000 - ams_cpu.cycles_remaining, 16 + 4 + 8 + 38);
    EXPECT_EQ(ram32_at(kStack - 4), 0x473Au);
    EXPECT_EQ(ram16_at(kStack - 6), 0x2704u);  // Z from the AND.L
    EXPECT_EQ(s.regs[15], kStack - 6);
    EXPECT_EQ(s.pc, ams_load32(kRomOffset + 4 * 5));
}

TEST_F(AmsStandInTranslated, RomMatchesOnlyTheImageTheTranslationWasMadeFrom) {
    EXPECT_EQ(ams_rom_matches(ams_memory + kRomOffset), 1);
    std::vector<uint8_t> other(ams_memory + kRomOffset, ams_memory + kRomOffset + kRomSize);
    other[0x1234] ^= 1;
    EXPECT_EQ(ams_rom_matches(other.data()), 0);
    // Another image is not given this translation: it runs interpreted.
    ams_offer_translation(&ams_standin_translation());
    EXPECT_EQ(ams_choose_translation(other.data()), kTranslationOtherRom);
    EXPECT_EQ(ams_active_translation(), nullptr);
}

// The same script run interpreted and translated gives the same machine after every slice.
std::vector<MachineState> script(const AmsTranslation* translation) {
    use_stand_in(kStandIn0, translation);
    ams_run.node_counter = 0;
    std::vector<MachineState> states;
    EXPECT_EQ(ams_start(), 1);
    states.push_back(MachineState::now());
    auto run = [&](int slices) {
        for (int i = 0; i < slices; ++i) {
            ams_run_slices(1);
            states.push_back(MachineState::now());
        }
    };
    auto key = [&](int k) {
        ams_devices.keys[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
        run(12);
        ams_devices.keys[k / 8] = 0;
        run(12);
    };
    auto sensor = [&](int square, bool on) {
        uint8_t bit = static_cast<uint8_t>(1u << (square % 8));
        if (on)
            ams_devices.sensors[square / 8] |= bit;
        else
            ams_devices.sensors[square / 8] &= static_cast<uint8_t>(~bit);
        run(30);
    };
    key(kKeyEnt);  // search
    run(100);
    key(kKeyEnt);  // move: b1c3
    sensor(1, false);
    sensor(18, true);
    run(10);
    sensor(52, false);  // e7e5, and the search starts by itself
    sensor(36, true);
    run(150);
    key(kKeyEnt);
    run(20);
    return states;
}

TEST(AmsStandInLockStep, InterpreterAndTranslationAgreeOverAScript) {
    std::vector<MachineState> interpreted = script(nullptr);
    EXPECT_EQ(ams_active_translation(), nullptr);
    std::vector<MachineState> translated = script(&ams_standin_translation());
    EXPECT_NE(ams_active_translation(), nullptr);
    ASSERT_EQ(interpreted.size(), translated.size());
    for (size_t i = 0; i < interpreted.size(); ++i) {
        std::string d = interpreted[i].difference(translated[i]);
        ASSERT_EQ(d, "") << "after slice " << i;
    }
    EXPECT_GT(interpreted.back().node_counter, 1000u);
}

}  // namespace
}  // namespace brisel::amsterdam::test
