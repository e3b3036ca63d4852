// The run function in its interpreter-only form: the NMI on the fixed 8,192-cycle grid
// however the calls are sliced, the target tested before the NMI, the state an NMI leaves,
// and the fallback loop's counters.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "machines/varlo65/machine.h"
#include "machines/varlo65/run_loop.h"

namespace brisel::varlo65 {
namespace {

// NOPs (2 cycles) from 0x8000 on, a JMP back at 0xEFFD; the NMI routine at 0xF000 counts in
// RAM 0x10 and returns.
struct RunFixture : ::testing::Test {
    cpu65::Cpu65Block& cpu = g_varlo.core.cpu;
    void SetUp() override {
        std::memset(g_varlo.memory, 0, sizeof g_varlo.memory);
        std::memset(g_varlo.memory + kRomBase, 0xEA, kRomSize);
        const uint8_t nmi[] = {0xE6, 0x10, 0x40};  // INC $10; RTI
        std::memcpy(g_varlo.memory + 0xF000, nmi, sizeof nmi);
        const uint8_t back[] = {0x4C, 0x00, 0x80};
        std::memcpy(g_varlo.memory + 0xEFFD, back, sizeof back);
        const uint8_t vectors[] = {0x00, 0xF0, 0x00, 0x80, 0x00, 0xF0};
        std::memcpy(g_varlo.memory + 0xFFFA, vectors, sizeof vectors);
        varlo_set_run_seam(nullptr);
        varlo_processor_reset();
        g_varlo.interp_passages = g_varlo.interp_instructions = 0;
    }
};

TEST_F(RunFixture, PowerOnStateAndTheFirstNmiAt8192) {
    EXPECT_EQ(cpu.cycles, 8u);
    EXPECT_EQ(cpu.PC, 0x8000);
    EXPECT_EQ(cpu.S, 0xFD);
    EXPECT_EQ(cpu.P, 0x34);
    EXPECT_EQ(g_varlo.next_nmi, 8192u);
    varlo_run_until(8192);  // 8 + 2 x 4092: the NMI due at the target is left for the next call
    EXPECT_EQ(cpu.cycles, 8192u);
    EXPECT_EQ(g_varlo.memory[0x10], 0);
    EXPECT_EQ(g_varlo.next_nmi, 8192u);
    varlo_run_until(8193);  // taken first: 7 cycles, the handler's first instruction not run
    EXPECT_EQ(cpu.cycles, 8199u);
    EXPECT_EQ(cpu.PC, 0xF000);
    EXPECT_EQ(g_varlo.next_nmi, 16384u);
    EXPECT_EQ(cpu.S, 0xFA);
    EXPECT_EQ(g_varlo.memory[0x01FD], 0x8F);  // PC 0x8FFC high, low, then P with B clear
    EXPECT_EQ(g_varlo.memory[0x01FC], 0xFC);
    EXPECT_EQ(g_varlo.memory[0x01FB], 0x24);
    EXPECT_EQ(cpu.P & (cpu65::kFlagI | cpu65::kFlagD), cpu65::kFlagI);
}

TEST_F(RunFixture, TargetAtOrBelowTheCountRunsNothingButCountsAPassage) {
    varlo_run_until(1000);
    const cpu65::Cpu65Block before = cpu;
    const uint64_t passages = g_varlo.interp_passages;
    varlo_run_until(before.cycles);
    varlo_run_until(5);
    EXPECT_EQ(cpu.cycles, before.cycles);
    EXPECT_EQ(cpu.PC, before.PC);
    EXPECT_EQ(g_varlo.interp_passages, passages + 2);
}

TEST_F(RunFixture, AnNmiAlreadyDueIsTakenBeforeTheFirstInstruction) {
    g_varlo.next_nmi = 8;
    varlo_run_until(9);
    EXPECT_EQ(cpu.PC, 0xF000);
    EXPECT_EQ(cpu.cycles, 15u);
    EXPECT_EQ(g_varlo.next_nmi, 8 + kNmiPeriod);
    EXPECT_EQ(g_varlo.interp_instructions, 0u);
}

TEST_F(RunFixture, NmisFallOnTheGridHoweverTheCallsAreSliced) {
    // One run in one call against the same run in slices of random sizes, 1 to 30,000 cycles:
    // the same NMIs at the same instruction boundaries, the same end state.
    const uint64_t end = 40 * kNmiPeriod + 123;
    varlo_run_until(end);
    const cpu65::Cpu65Block whole = cpu;
    const uint8_t count = g_varlo.memory[0x10];
    const uint64_t next = g_varlo.next_nmi;
    EXPECT_EQ(count, 40);
    EXPECT_EQ(next, 41 * kNmiPeriod);

    std::mt19937 random(21);
    for (int round = 0; round < 3; ++round) {
        SetUp();
        while (cpu.cycles < end) {
            const uint64_t step = 1 + random() % 30000;
            varlo_run_until(std::min(end, cpu.cycles + step));
            // After each return the count is past the target by less than one instruction.
            EXPECT_EQ(g_varlo.next_nmi % kNmiPeriod, 0u);
        }
        EXPECT_EQ(cpu.cycles, whole.cycles);
        EXPECT_EQ(cpu.PC, whole.PC);
        EXPECT_EQ(cpu.S, whole.S);
        EXPECT_EQ(cpu.P, whole.P);
        EXPECT_EQ(g_varlo.memory[0x10], count);
        EXPECT_EQ(g_varlo.next_nmi, next);
    }
}

TEST_F(RunFixture, TheNmiIsTakenWhateverTheIFlagSaysAndTheCountersMoveTogether) {
    cpu.P |= cpu65::kFlagI;
    varlo_run_until(3 * kNmiPeriod + 1);
    EXPECT_EQ(g_varlo.memory[0x10], 2);  // at 8,192 and 16,384; the one at 24,576 once due
    EXPECT_EQ(g_varlo.interp_passages, 1u);
    // Every instruction is counted, the NMI entries are not: NOPs of 2 cycles, two handlers of
    // INC and RTI (5 + 6), three entries of 7.
    const uint64_t nmi_cycles = 3 * 7;
    const uint64_t handler = 2 * (5 + 6);
    EXPECT_EQ(g_varlo.interp_instructions, (cpu.cycles - 8 - nmi_cycles - handler) / 2 + 4);
}

TEST_F(RunFixture, TheRunSeamStandsForTheRunFunction) {
    static std::vector<uint64_t> targets;
    targets.clear();
    varlo_set_run_seam([](uint64_t target) {
        targets.push_back(target);
        g_varlo.core.cpu.cycles = target;
        return 0;
    });
    varlo_run_for(100);
    varlo_run_for(50);
    varlo_set_run_seam(nullptr);
    EXPECT_EQ(targets, (std::vector<uint64_t>{108, 158}));
    EXPECT_EQ(g_varlo.interp_passages, 0u);
}

}  // namespace
}  // namespace brisel::varlo65
