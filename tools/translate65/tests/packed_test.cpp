// The packed-flag emitter with one unit per instruction: the worked examples, the random
// programs and the 65C02 test program translated that way and compared with the fallback-only frame (the
// interpreter) at every return of random slices; and the emitter's memory paths on a
// map with RAM, a bus block and read-only memory inside and outside the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/translate65/packed_flags.h"
#include "tools/translate65/tests/differential.h"
#include "tools/translate65/tests/image_file.h"
#include "tools/translate65/tests/onefn_programs.h"
#include "tools/translate65/tests/packed_glue.h"

#if PACKED_HAVE_EXAMPLES
#include "pex_onefn.h"
#endif
#if PACKED_HAVE_FX65C02
#include "pfx65c02_onefn.h"
#endif
#if PACKED_HAVE_OPCODES
#include "popcodes_onefn.h"
#endif
#if PACKED_HAVE_RANDOM
#include "prand0_onefn.h"
#include "prand1_onefn.h"
#include "prand2_onefn.h"
#include "prand3_onefn.h"
#endif

namespace translate65::packed_tests {
namespace {

using onefn_harness::fallback_run;
using onefn_harness::OnefnConfig;

template <class T, class I>
[[maybe_unused]] void compare(const std::vector<uint8_t>& image, const OnefnConfig& config,
                              int (*translated)(uint64_t), const harness::DifferentialPlan& plan,
                              int start_pc) {
    T::power_on(image, config, translated, start_pc);
    I::power_on(image, config, fallback_run<I>, start_pc);
    const harness::DifferentialRun run =
        harness::run_slices<T, I>(plan, [] { return onefn_harness::difference<T, I>(); });
    EXPECT_TRUE(run.equal);
    if (plan.stop_pc >= 0) {
        EXPECT_TRUE(run.stopped_at) << "PC " << I::core_.cpu.PC;
    }
    EXPECT_LT(T::instructions_ * 100, run.cycles) << T::instructions_ << " left to the fallback loop";
}

struct ExF {};
struct FxF {};

TEST(PackedUnits, WorkedExamplesMatchTheInterpreter) {
#if PACKED_HAVE_EXAMPLES
    std::vector<uint8_t> image;
    ASSERT_TRUE(harness::read_rom(std::string(T65_PROGRAMS_DIR) + "/onefn_examples.bin", 0x8000, image));
    OnefnConfig config;
    config.hook_pc = 0xC8A0;
    for (uint64_t seed : {3u, 4u, 5u}) {
        harness::DifferentialPlan plan;
        plan.seed = seed;
        plan.max_cycles = 1'500'000;
        plan.max_slice = 3000;
        compare<ExamplesUnit, onefn_harness::OnefnUnit<ExF>>(image, config, pex::pex_run_translated, plan,
                                                             -1);
    }
    EXPECT_GT(ExamplesUnit::nodes_, 0u);
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

// Every opcode alone, in its four copies (operands in RAM, across the end of RAM, on the bus
// side, in ROM), from random registers, flags (decimal mode included), stack pointer,
// zero page (the pointers), stack page and data pages: one instruction translated and
// interpreted, then registers, P, cycles, memory and the bus accesses compared.
TEST(PackedUnits, EveryOpcodeFromRandomStatesMatchesTheInterpreter) {
#if PACKED_HAVE_OPCODES
    using T = OpcodesUnit;
    using I = onefn_harness::OnefnUnit<struct OpcodesF>;
    std::vector<uint8_t> image;
    ASSERT_TRUE(harness::read_rom(std::string(T65_PROGRAMS_DIR) + "/onefn_opcodes.bin", 0x8000, image));
    OnefnConfig config;
    config.windows = ::onefn::WindowRule{1ull << 40, 1, 0, 1};
    T::power_on(image, config, popcodes::popcodes_run_translated);
    I::power_on(image, config, fallback_run<I>);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint8_t>(state >> 24);
    };
    int failures = 0;
    for (int trial = 0; trial < 16 && failures < 10; ++trial) {
        for (unsigned slot = 0; slot < 1024 && failures < 10; ++slot) {
            for (unsigned page : {0x00u, 0x01u, 0x03u, 0x04u, 0x1Fu})
                for (unsigned a = page << 8; a < ((page + 1) << 8); ++a)
                    T::memory_[a] = I::memory_[a] = next();
            cpu65::Cpu65Block cpu = T::core_.cpu;
            cpu.PC = static_cast<uint16_t>(0x8000 + 8 * slot);
            cpu.A = next();
            cpu.X = next();
            cpu.Y = next();
            cpu.S = next();
            cpu.P = static_cast<uint8_t>(next() | 0x30);
            T::core_.cpu = I::core_.cpu = cpu;
            T::io_.clear();
            I::io_.clear();
            T::run_until(cpu.cycles + 1);
            I::run_until(cpu.cycles + 1);
            const std::string d = onefn_harness::difference<T, I>();
            if (!d.empty()) {
                ++failures;
                ADD_FAILURE() << "opcode " << std::hex << (slot & 0xFF) << " copy " << (slot >> 8) << " A "
                              << int(cpu.A) << " X " << int(cpu.X) << " Y " << int(cpu.Y) << " P "
                              << int(cpu.P) << ": " << d;
                std::copy(std::begin(I::memory_), std::end(I::memory_), T::memory_);
                std::copy(std::begin(I::io_latch_), std::end(I::io_latch_), T::io_latch_);
                T::io_reads_ = I::io_reads_;
                T::core_.cpu = I::core_.cpu;
            }
        }
    }
    EXPECT_LT(T::instructions_, I::instructions_ / 2) << "most opcodes have a unit";
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

#if PACKED_HAVE_RANDOM
struct Rand0F {};
struct Rand1F {};
struct Rand2F {};
struct Rand3F {};

#define PACKED_RANDOM(k, seed)                                                                          \
    onefn_programs::compare<Rand##k##Unit, onefn_harness::OnefnUnit<Rand##k##F>>(                       \
        "onefn_rand_" #k ".bin", onefn_programs::random_config(k), prand##k::prand##k##_run_translated, \
        3'000'000, seed, 3000)
#endif

TEST(PackedUnits, RandomProgramsMatchTheInterpreter) {
#if PACKED_HAVE_RANDOM
    PACKED_RANDOM(0, 1);
    PACKED_RANDOM(1, 2);
    PACKED_RANDOM(2, 3);
    PACKED_RANDOM(3, 4);
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

TEST(PackedUnits, Cmos65C02TestProgramMatchesTheInterpreterToSuccess) {
#if PACKED_HAVE_FX65C02
    std::vector<uint8_t> image;
    ASSERT_TRUE(harness::read_image(
        std::string(BRISEL_TESTDATA_DIR) + "/6502/65C02_extended_opcodes_test.bin", image));
    OnefnConfig config;
    config.ram_last = 0xFFFF;
    config.ram_mask = 0xFFFF;
    config.rom_first = 0x10000;
    config.windows = ::onefn::WindowRule{1ull << 40, 1, 0, 1};
    harness::DifferentialPlan plan;
    plan.seed = 21;
    plan.max_cycles = 200'000'000;
    plan.max_slice = 20000;
    plan.stop_pc = 0x24F1;
    compare<Fx65c02Unit, onefn_harness::OnefnUnit<FxF>>(image, config, pfx65c02::pfx65c02_run_translated,
                                                        plan, 0x0400);
#else
    GTEST_SKIP() << "the 65C02 program's packed translation is built natively, with its image";
#endif
}

// The memory path each access takes on a map of RAM 0x0000-0x1FFF, a bus block
// 0x2000-0x3FFF and read-only memory above, the image known from 0x8000.
TEST(PackedFlagEmitter, MemoryPathsByAddressClass) {
    std::string error;
    const std::optional<Description> d = parse_description(
        "prefix t\nnamespace t\nimage_base 0x8000\nram 0x0000-0x1FFF\nrom 0x4000-0xFFFF\nbank 0\n"
        "translate 0x8000-0xFFFF\nentry 0x8000\n",
        error);
    ASSERT_TRUE(d) << error;
    std::vector<uint8_t> memory(0x10000, 0);
    memory[0xBEDF] = 0x5C;
    const KnownImage known{memory.data() + 0x8000, 0x8000, 0x8000};
    SplitFlagNames names;
    struct Case {
        std::vector<uint8_t> bytes;
        const char* has;
        const char* lacks;
    } cases[] = {
        {{0xEC, 0xDF, 0xBE}, "const uint8_t v_ = 0x5C;", "m[ea_]"},  // CPX $BEDF: the ROM byte folded
        {{0xAE, 0x00, 0x40},
         "const uint8_t v_ = m[ea_];",
         "bus_read"},                                     // LDX $4000: the module, when it runs
        {{0x8C, 0x38, 0x42}, "(void)ea_;", "m[ea_] ="},   // STY $4238: nothing stored
        {{0xAD, 0x00, 0x30}, "bus_read(ea_)", "m[ea_]"},  // LDA $3000: the bus
        {{0x9C, 0x00, 0x24}, "bus_write(ea_, static_cast<uint8_t>(0))", "m[ea_]"},  // STZ $2400
        {{0xB9, 0x00, 0x2C}, "bus_read(ea_)", "rule_read"},   // LDA $2C00,Y: wholly the bus
        {{0xBD, 0x7E, 0x1E}, "m[ea_]", "rule_read"},          // LDA $1E7E,X: wholly RAM
        {{0x91, 0x40}, "rule_write(m, ea_,", "m[ea_] ="},     // STA ($40),Y: the run-time rule
        {{0xFE, 0xF0, 0x1F}, "rule_read(m, ea_)", "m[ea_]"},  // INC $1FF0,X: straddles RAM and bus
        {{0x0C, 0x10, 0x42}, "(void)ea_;", "bus_"},           // TSB $4210: read, nothing stored
    };
    for (const Case& c : cases) {
        std::copy(c.bytes.begin(), c.bytes.end(), memory.begin() + 0x9000);
        const Instruction in = decode(memory.data(), 0x9000);
        const std::string body = packed_flag_body(*d, in, names, known);
        EXPECT_NE(body.find(c.has), std::string::npos) << in.mnemonic << ": " << body;
        EXPECT_EQ(body.find(c.lacks), std::string::npos) << in.mnemonic << ": " << body;
    }
}

}  // namespace
}  // namespace translate65::packed_tests
