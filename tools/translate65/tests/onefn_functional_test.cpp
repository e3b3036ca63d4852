// The two CPU test programs translated into one function on an all-RAM map (the code
// guard leaves the instructions the program rewrites to the fallback loop), compared with
// the fallback-only frame at every return of random slices up to their success addresses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/translate65/tests/differential.h"
#include "tools/translate65/tests/image_file.h"
#include "tools/translate65/tests/onefn_glue.h"

#if ONEFN_HAVE_FX6502
#include "ofx6502_onefn.h"
#endif
#if ONEFN_HAVE_FX65C02
#include "ofx65c02_onefn.h"
#endif

namespace translate65::onefn_tests {
namespace {

// No interrupt: the first window lies far beyond any run.
[[maybe_unused]] onefn_harness::OnefnConfig all_ram() {
    onefn_harness::OnefnConfig c;
    // With RAM up to 0xFFFF, Bus takes its first branch for every address: nothing reaches the I/O
    // log, no write is dropped as ROM, and the full mask mirrors nothing.
    c.ram_last = 0xFFFF;
    c.ram_mask = 0xFFFF;
    c.rom_first = 0x10000;
    // power_on sets window 1, which this rule starts at cycle 2^40, about 1.1 trillion, against a
    // plan of 200 million cycles.
    c.windows = ::onefn::WindowRule{1ull << 40, 1, 0, 1};
    return c;
}

template <class T, class I>
[[maybe_unused]] void run_program(const char* file, int (*translated)(uint64_t), uint16_t success,
                                  uint64_t seed) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(harness::read_image(std::string(BRISEL_TESTDATA_DIR) + "/6502/" + file, image)) << file;
    // The explicit start PC replaces the one taken from the reset vector and also sets S to 0xFF.
    T::power_on(image, all_ram(), translated, 0x0400);
    I::power_on(image, all_ram(), onefn_harness::fallback_run<I>, 0x0400);
    harness::DifferentialPlan plan;
    plan.seed = seed;
    plan.max_cycles = 200'000'000;
    plan.max_slice = 20000;
    plan.stop_pc = success;
    const harness::DifferentialRun run =
        harness::run_slices<T, I>(plan, [] { return onefn_harness::difference<T, I>(); });
    EXPECT_TRUE(run.equal);
    // The PC is printed in decimal: 0x3469 would show as 13417.
    EXPECT_TRUE(run.stopped_at) << "did not reach the success address, PC " << I::core_.cpu.PC;
    // instructions_ grows only in fallback_turn, so this keeps the fallback loop below one
    // instruction per 100 cycles: 1,000,000 cycles allow at most 9,999.
    EXPECT_LT(T::instructions_ * 100, run.cycles) << T::instructions_ << " left to the fallback loop";
    std::printf("%s: %llu slices, %llu cycles, %llu instructions left to the fallback loop\n", file,
                static_cast<unsigned long long>(run.slices), static_cast<unsigned long long>(run.cycles),
                static_cast<unsigned long long>(T::instructions_));
}

// Tags for the fallback-only side; reusing Fx6502Tag or Fx65c02Tag would name the translated unit
// itself and share its memory and registers.
struct Fx6502F {};
struct Fx65c02F {};

TEST(OnefnFunctionalPrograms, Nmos6502MatchesFallbackToSuccess) {
#if ONEFN_HAVE_FX6502
    run_program<Fx6502Unit, onefn_harness::OnefnUnit<Fx6502F>>("6502_functional_test.bin",
                                                               ofx6502::ofx6502_run_translated, 0x3469, 11);
#else
    GTEST_SKIP() << "the NMOS program's one function is built only with BRISEL_ONEFN_FX6502 (and its image)";
#endif
}

TEST(OnefnFunctionalPrograms, Cmos65C02MatchesFallbackToSuccess) {
#if ONEFN_HAVE_FX65C02
    run_program<Fx65c02Unit, onefn_harness::OnefnUnit<Fx65c02F>>(
        "65C02_extended_opcodes_test.bin", ofx65c02::ofx65c02_run_translated, 0x24F1, 12);
#elif T65_NATIVE_ONLY_LEFT_OUT
    GTEST_SKIP() << "the 65C02 test program's one function is translated in the native build only";
#else
    GTEST_SKIP() << "65C02_extended_opcodes_test.bin not found under " << BRISEL_TESTDATA_DIR;
#endif
}

}  // namespace
}  // namespace translate65::onefn_tests
