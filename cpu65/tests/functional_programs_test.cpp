// The public 6502 and 65C02 functional test programs, run on a flat-RAM machine.
// Each failed check traps in a jump or branch to itself; success is a trap at a
// known address.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cpu65/core.h"
#include "cpu65/tests/test_machines.h"

namespace cpu65::test {
namespace {

bool load_image(const std::string& name, std::vector<uint8_t>& memory) {
    std::ifstream in(std::string(BRISEL_TESTDATA_DIR) + "/6502/" + name, std::ios::binary);
    if (!in) return false;
    memory.assign(0x10000, 0);
    in.read(reinterpret_cast<char*>(memory.data()), 0x10000);
    return in.gcount() == 0x10000;
}

struct ProgramRun {
    uint16_t trap_pc = 0;
    uint64_t cycles = 0;
    bool trapped = false;
};

// Runs from 0x0400 until an instruction leaves PC where it was, or the cycle limit.
ProgramRun run_program(std::vector<uint8_t>& memory, uint64_t cycle_limit) {
    Cpu65Core<FlatBus> core{FlatBus{memory.data()}};
    core.cpu.PC = 0x0400;
    core.cpu.S = 0xFF;
    core.cpu.P = 0x34;
    ProgramRun run;
    while (core.cpu.cycles < cycle_limit) {
        const uint16_t pc = core.cpu.PC;
        core.cpu65_interpret();
        if (core.cpu.PC == pc) {
            run.trapped = true;
            break;
        }
    }
    run.trap_pc = core.cpu.PC;
    run.cycles = core.cpu.cycles;
    return run;
}

struct ProgramCase {
    const char* file;
    uint16_t success_pc;
};

class FunctionalPrograms : public testing::TestWithParam<ProgramCase> {};

TEST_P(FunctionalPrograms, ReachesItsSuccessTrap) {
    const ProgramCase& c = GetParam();
    std::vector<uint8_t> memory;
    if (!load_image(c.file, memory)) GTEST_SKIP() << c.file << " not found under " << BRISEL_TESTDATA_DIR;
    const ProgramRun run = run_program(memory, 400'000'000);
    ASSERT_TRUE(run.trapped) << "no trap within the cycle limit";
    EXPECT_EQ(run.trap_pc, c.success_pc) << "trapped at a failed check, see the listing";
}

// The same program run one instruction per call and in runs of up to a few thousand
// instructions held in host registers: equal registers, cycles and memory at every stop.
TEST_P(FunctionalPrograms, RunsOfInstructionsMatchSingleSteps) {
    const ProgramCase& c = GetParam();
    std::vector<uint8_t> stepped;
    if (!load_image(c.file, stepped)) GTEST_SKIP() << c.file << " not found under " << BRISEL_TESTDATA_DIR;
    std::vector<uint8_t> batched = stepped;
    Cpu65Core<FlatBus> one{FlatBus{stepped.data()}};
    Cpu65Core<FlatBus> run{FlatBus{batched.data()}};
    for (Cpu65Core<FlatBus>* core : {&one, &run}) {
        core->cpu.PC = 0x0400;
        core->cpu.S = 0xFF;
        core->cpu.P = 0x34;
    }
    uint64_t seed = 12345;
    for (int stop = 0; stop < 3000; ++stop) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t length = 1 + (seed >> 33) % 2000;
        uint64_t left = length;
        uint16_t last_pc = 0;
        run.cpu65_interpret_while([&](uint16_t pc, uint8_t, uint64_t) {
            last_pc = pc;
            return --left != 0;
        });
        for (uint64_t i = 0; i < length; ++i) one.cpu65_interpret();
        ASSERT_EQ(last_pc, run.cpu.PC) << "stop " << stop;
        ASSERT_EQ(run.cpu.PC, one.cpu.PC) << "stop " << stop;
        ASSERT_EQ(run.cpu.cycles, one.cpu.cycles) << "stop " << stop;
        ASSERT_EQ(run.cpu.A, one.cpu.A) << "stop " << stop;
        ASSERT_EQ(run.cpu.X, one.cpu.X) << "stop " << stop;
        ASSERT_EQ(run.cpu.Y, one.cpu.Y) << "stop " << stop;
        ASSERT_EQ(run.cpu.S, one.cpu.S) << "stop " << stop;
        ASSERT_EQ(run.cpu.P, one.cpu.P) << "stop " << stop;
        ASSERT_EQ(run.cpu.extra_cycles, one.cpu.extra_cycles) << "stop " << stop;
        ASSERT_TRUE(stepped == batched) << "memory differs at stop " << stop;
    }
}

// The 65C02 program is assembled with WAI and STP left untested and ignores V in decimal
// mode, so it agrees with this core's no-operation WAI and STP and its decimal V.
INSTANTIATE_TEST_SUITE_P(Programs, FunctionalPrograms,
                         testing::Values(ProgramCase{"6502_functional_test.bin", 0x3469},
                                         ProgramCase{"65C02_extended_opcodes_test.bin", 0x24F1}),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             return info.index == 0 ? std::string("Nmos6502")
                                                    : std::string("Cmos65C02Extended");
                         });

}  // namespace
}  // namespace cpu65::test
