// The two CPU test programs, translated from 0x0400, run interpreted and translated side by
// side to their success addresses, compared at every return of run until.
#include <gtest/gtest.h>

#include "tools/translate65/tests/differential.h"
#include "tools/translate65/tests/image_file.h"

#if T65_HAVE_FX6502
#include "fx6502_translation.h"
namespace {
// One tag for each machine: the harness keeps its state in static members, so units that shared a
// tag would share memory and counters.
struct Fx6502T {};
struct Fx6502I {};
}  // namespace
using Fx6502Translated = translate65::harness::HarnessUnit<Fx6502T>;
using Fx6502Interpreted = translate65::harness::HarnessUnit<Fx6502I>;
// Gives the generated handlers their stubs, bus and node counter on the translated unit; the
// interpreted twin needs none of it.
T65_HARNESS_GLUE(translate65::tests::fx6502, fx6502, Fx6502Translated)
#endif

#if T65_HAVE_FX65C02
#include "fx65c02_translation.h"
namespace {
// A further pair, so the 65C02 run shares nothing with the NMOS run.
struct Fx65c02T {};
struct Fx65c02I {};
}  // namespace
using Fx65c02Translated = translate65::harness::HarnessUnit<Fx65c02T>;
using Fx65c02Interpreted = translate65::harness::HarnessUnit<Fx65c02I>;
T65_HARNESS_GLUE(translate65::tests::fx65c02, fx65c02, Fx65c02Translated)
#endif

namespace translate65::harness {
namespace {

// No address falls on the bus side and no ticks are set up, so the program meets neither devices
// nor interrupts.
MachineConfig all_ram() {
    MachineConfig c;
    c.ram_last = 0xFFFF;
    c.rom_first = 0x10000;
    return c;
}

template <class T, class I>
void run_program(const char* file, const cpu65::HandlerFn* table, cpu65::HandlerFn stub, uint16_t success,
                 uint64_t seed, uint64_t max_slice) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(read_image(std::string(BRISEL_TESTDATA_DIR) + "/6502/" + file, image)) << file;
    T::bind_table(table, stub);
    I::bind_table(nullptr, nullptr);
    DifferentialPlan plan;
    plan.seed = seed;
    // Ends a run that never gets to the stop address; the check of stopped_at then fails.
    plan.max_cycles = 200'000'000;
    plan.max_slice = max_slice;
    plan.start_pc = 0x0400;
    plan.stop_pc = success;
    // The limit checked below sets instructions against cycles: in 1,000,000 cycles, fewer than
    // 10,000 instructions may be left to the interpreter.
    const DifferentialRun run = run_differential<T, I>(image, all_ram(), plan);
    EXPECT_TRUE(run.equal);
    EXPECT_TRUE(run.stopped_at) << "did not reach the success address, PC " << I::core_.cpu.PC;
    // Nearly everything ran translated: only the always-interpreted instructions and the
    // code outside the static coverage went through the run loop's interpreter.
    EXPECT_LT(run.translated_interpreted * 100, run.cycles) << run.translated_interpreted << " interpreted";
    // The casts make the arguments fit %llu whatever integer type the counters have.
    std::printf("%s: %llu slices, %llu cycles, %llu instructions left to the interpreter\n", file,
                static_cast<unsigned long long>(run.slices), static_cast<unsigned long long>(run.cycles),
                static_cast<unsigned long long>(run.translated_interpreted));
}

// Slices go up to 20000 cycles, so most of the program runs between comparisons in long stretches
// of translated code.
TEST(FunctionalProgramsTranslated, Nmos6502MatchesInterpreterToSuccess) {
#if T65_HAVE_FX6502
    run_program<Fx6502Translated, Fx6502Interpreted>(
        "6502_functional_test.bin", tests::fx6502::fx6502_handler_table,
        &tests::fx6502::fx6502_untranslated_stub, 0x3469, 11, 20000);
#else
    GTEST_SKIP() << "6502_functional_test.bin not found under " << BRISEL_TESTDATA_DIR;
#endif
}

// The same comparison for the 65C02 program, which ends at 0x24F1.
TEST(FunctionalProgramsTranslated, Cmos65C02MatchesInterpreterToSuccess) {
#if T65_HAVE_FX65C02
    run_program<Fx65c02Translated, Fx65c02Interpreted>(
        "65C02_extended_opcodes_test.bin", tests::fx65c02::fx65c02_handler_table,
        &tests::fx65c02::fx65c02_untranslated_stub, 0x24F1, 12, 20000);
#else
    GTEST_SKIP() << "65C02_extended_opcodes_test.bin not found under " << BRISEL_TESTDATA_DIR;
#endif
}

}  // namespace
}  // namespace translate65::harness
