// The two CPU test programs in chunks on an all-RAM map (the code guard leaves the
// instructions the program rewrites to the interpreter), compared with the interpreter at
// every return of random slices up to their success addresses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/chunk65/tests/differential.h"
#include "tools/translate65/tests/image_file.h"

#if C65_HAVE_FX6502
#include "cfx6502_chunks.h"
namespace {
// Empty tags: ChunkUnit keeps its state in static members, so a tag for each side gives the two
// units their own memory, registers and counters. With a shared tag the comparison would hold a
// unit against itself.
struct Fx6502T {};
struct Fx6502I {};
}  // namespace
using Fx6502Chunks = chunk65::harness::ChunkUnit<Fx6502T>;
using Fx6502Interpreted = chunk65::harness::ChunkUnit<Fx6502I>;
// Stands at global scope because the macro opens the translation's namespace itself. Only the
// translated unit needs it, as the other one runs no generated code.
CHUNK65_HARNESS_GLUE(chunk65::tests::cfx6502, cfx6502, Fx6502Chunks)
#endif

#if C65_HAVE_FX65C02
#include "cfx65c02_chunks.h"
namespace {
struct Fx65c02T {};
struct Fx65c02I {};
}  // namespace
using Fx65c02Chunks = chunk65::harness::ChunkUnit<Fx65c02T>;
using Fx65c02Interpreted = chunk65::harness::ChunkUnit<Fx65c02I>;
CHUNK65_HARNESS_GLUE(chunk65::tests::cfx65c02, cfx65c02, Fx65c02Chunks)
#endif

namespace chunk65::harness {
namespace {

[[maybe_unused]] ChunkConfig all_ram() {
    ChunkConfig c;
    c.ram_last = 0xFFFF;
    // One past the highest 16-bit address, so no ROM blocks a write. With RAM up to 0xFFFF each
    // access goes to memory and the I/O log stays empty.
    c.rom_first = 0x10000;
    return c;
}

template <class T, class I>
[[maybe_unused]] void run_program(const char* file, const ChunkTranslation& translation, uint16_t success,
                                  uint64_t seed) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(translate65::harness::read_image(std::string(BRISEL_TESTDATA_DIR) + "/6502/" + file, image))
        << file;
    T::bind(&translation);
    // Null binds the empty translation, where no PC has a chunk, so the interpreter loop runs this
    // side to each limit.
    I::bind(nullptr);
    translate65::harness::DifferentialPlan plan;
    plan.seed = seed;
    plan.max_cycles = 200'000'000;
    plan.max_slice = 20000;
    // Replaces the PC taken from the reset vector; power_on then also sets S to 0xFF.
    plan.start_pc = 0x0400;
    plan.stop_pc = success;
    const translate65::harness::DifferentialRun run = run_chunk_differential<T, I>(image, all_ram(), plan);
    EXPECT_TRUE(run.equal);
    // Equality alone is not enough, since both units could be caught in the same endless loop and
    // still agree.
    EXPECT_TRUE(run.stopped_at) << "did not reach the success address, PC " << I::core_.cpu.PC;
    // Keeps the test from passing on the interpreter's work: at 1,000,000 cycles fewer than 10,000
    // instructions may be interpreted. A run without chunks would fail, as no instruction takes
    // anywhere near 100 cycles.
    EXPECT_LT(T::instructions_ * 100, run.cycles) << T::instructions_ << " interpreted";
    std::printf("%s: %llu slices, %llu cycles, %llu instructions left to the interpreter loop\n", file,
                static_cast<unsigned long long>(run.slices), static_cast<unsigned long long>(run.cycles),
                static_cast<unsigned long long>(T::instructions_));
}

TEST(ChunkFunctionalPrograms, Nmos6502MatchesInterpreterToSuccess) {
#if C65_HAVE_FX6502
    run_program<Fx6502Chunks, Fx6502Interpreted>("6502_functional_test.bin",
                                                 tests::cfx6502::cfx6502_chunk_translation(), 0x3469, 11);
#else
    GTEST_SKIP() << "6502_functional_test.bin not found under " << BRISEL_TESTDATA_DIR;
#endif
}

TEST(ChunkFunctionalPrograms, Cmos65C02MatchesInterpreterToSuccess) {
#if C65_HAVE_FX65C02
    run_program<Fx65c02Chunks, Fx65c02Interpreted>("65C02_extended_opcodes_test.bin",
                                                   tests::cfx65c02::cfx65c02_chunk_translation(), 0x24F1, 12);
#else
    GTEST_SKIP() << "65C02_extended_opcodes_test.bin not found under " << BRISEL_TESTDATA_DIR;
#endif
}

}  // namespace
}  // namespace chunk65::harness
