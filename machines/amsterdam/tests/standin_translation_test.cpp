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

TEST_F(AmsStandInTranslated, JumpToItselfUsesUpTheSlice) {
    ams_cpu.cycles_remaining = 103;
    ams_cpu.state.regs[14] = 0x2980;  // A6
    call_chunk(0x297E);
    EXPECT_EQ(ams_cpu.cycles_remaining, -5);  // SWAP leaves 99; 99 mod 8 - 8
    EXPECT_EQ(ams_cpu.state.pc, 0x2980u);
}

TEST_F(AmsStandInTranslated, AndiToSrTakesIrq5InsideTheInstruction) {
    cpu68k::M68kState& s = ams_cpu.state;
    s.flag_s = 1;
    ams_cpu.set_sr(0x2700);
    s.regs[15] = 0xFFFF00;
    ams_run.cycles_granted = 240000;
    ams_cpu.cycles_remaining = 1000;  // t = 239,000 + the ANDI's 20: the wait is 11
    ams_cpu.set_irq_level(5);
    ams_run.irq5_raised = 1;
    call_chunk(0x07BA);
    EXPECT_EQ(1000 - ams_cpu.cycles_remaining, 20 + 44 + 11);
    EXPECT_EQ(s.pc, 0x03B8u);
    EXPECT_EQ(ams_load32(ams_offset(0xFFFF00 - 4)), 0x07BEu);
    EXPECT_EQ(ams_run.in_instruction, 0u);
}

TEST_F(AmsStandInTranslated, ZeroDivideFromTranslatedCode) {
    cpu68k::M68kState& s = ams_cpu.state;
    s.regs[13] = kRamBase;                         // A5: the stand-in's variables
    ams_store32(ams_offset(kRamBase + 0x11C), 8);  // the node count: 8 & 7 = 0, the divisor
    s.regs[15] = 0xFFFF00;
    ams_cpu.cycles_remaining = 1000;
    call_chunk(0x4730);
    // MOVE.L d16(A5),D4 16, MOVEQ 4, AND.L 8, then the division by zero 38.
    EXPECT_EQ(1000 - ams_cpu.cycles_remaining, 16 + 4 + 8 + 38);
    EXPECT_EQ(ams_load32(ams_offset(0xFFFF00 - 4)), 0x473Au);
    EXPECT_EQ(s.pc, ams_load32(kRomOffset + 4 * 5));
}

TEST_F(AmsStandInTranslated, RomMatchesOnlyTheImageTheTranslationWasMadeFrom) {
    EXPECT_EQ(ams_rom_matches(ams_memory + kRomOffset), 1);
    std::vector<uint8_t> other(ams_memory + kRomOffset, ams_memory + kRomOffset + kRomSize);
    other[0x1234] ^= 1;
    EXPECT_EQ(ams_rom_matches(other.data()), 0);
    // Another image is not given this translation: it runs interpreted.
    ams_offer_translation(&ams_standin_translation());
    EXPECT_EQ(ams_choose_translation(other.data()), 0);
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
