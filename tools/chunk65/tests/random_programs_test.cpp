// Random programs on the Forte A's memory map (loops, calls, computed jumps, self-modified
// return addresses, decimal mode, masked sections, busy waits, I/O and windows across the
// map's edges by every addressing mode) run in chunks and interpreted under a fast tick,
// compared at every return of random slices.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tools/chunk65/tests/differential.h"
#include "tools/translate65/tests/image_file.h"

#if C65_HAVE_RANDOM
#include "crand0_chunks.h"
#include "crand1_chunks.h"
#include "crand2_chunks.h"
#include "crand3_chunks.h"

#define C65_RANDOM_UNIT(k)                                                \
    namespace {                                                           \
    struct Rand##k##T {};                                                 \
    struct Rand##k##I {};                                                 \
    }                                                                     \
    using Rand##k##Chunks = chunk65::harness::ChunkUnit<Rand##k##T>;      \
    using Rand##k##Interpreted = chunk65::harness::ChunkUnit<Rand##k##I>; \
    CHUNK65_HARNESS_GLUE(chunk65::tests::crand##k, crand##k, Rand##k##Chunks)

C65_RANDOM_UNIT(0)
C65_RANDOM_UNIT(1)
C65_RANDOM_UNIT(2)
C65_RANDOM_UNIT(3)
#endif

namespace chunk65::harness {
namespace {

#if C65_HAVE_RANDOM
uint16_t hook_of(int k) {
    std::ifstream in(std::string(C65_PROGRAMS_DIR) + "/rand_" + std::to_string(k) + ".c65");
    std::string word;
    while (in >> word)
        if (word == "hook" && in >> word) return static_cast<uint16_t>(std::stoul(word, nullptr, 16));
    return 0;
}

template <class T, class I>
void run_random(int k, const ChunkTranslation& translation, uint64_t cycles, uint64_t seed) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(translate65::harness::read_rom(
        std::string(C65_PROGRAMS_DIR) + "/rand_" + std::to_string(k) + ".bin", 0x8000, image));
    T::bind(&translation);
    I::bind(nullptr);
    ChunkConfig config;  // RAM 0x0000-0x0FFF, bus side 0x1000-0x1FFF, ROM from 0x2000
    config.tick = true;
    config.tick_rule = TickRule{7001, 4, 55};
    config.hook_pc = hook_of(k);
    translate65::harness::DifferentialPlan plan;
    plan.seed = seed;
    plan.max_cycles = cycles;
    plan.max_slice = 3000;
    const translate65::harness::DifferentialRun run = run_chunk_differential<T, I>(image, config, plan);
    EXPECT_TRUE(run.equal) << "program " << k;
    EXPECT_GT(run.nodes, 0u) << "program " << k << " never reached its main loop again";
    EXPECT_GT(run.ticks, 10u);
    EXPECT_GT(run.io_accesses, 0u);
    // Code reached only through computed jumps and rewritten return addresses is outside the
    // static coverage and runs on the interpreter loop; the rest runs in chunks.
    EXPECT_LT(T::instructions_, I::instructions_) << "program " << k << ": nothing ran in chunks";
}

#define C65_RUN_RANDOM(k, cycles, seed)                                                                   \
    run_random<Rand##k##Chunks, Rand##k##Interpreted>(k, tests::crand##k::crand##k##_chunk_translation(), \
                                                      cycles, seed)
#endif

TEST(ChunkRandomPrograms, ChunksMatchTheInterpreter) {
#if C65_HAVE_RANDOM
    C65_RUN_RANDOM(0, 3'000'000, 1);
    C65_RUN_RANDOM(1, 3'000'000, 2);
    C65_RUN_RANDOM(2, 3'000'000, 3);
    C65_RUN_RANDOM(3, 3'000'000, 4);
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

TEST(ChunkRandomPrograms, SlowLongRunsWithOtherSlices) {
#if C65_HAVE_RANDOM
    for (uint64_t seed = 100; seed < 103; ++seed) {
        C65_RUN_RANDOM(0, 30'000'000, seed);
        C65_RUN_RANDOM(1, 30'000'000, seed);
        C65_RUN_RANDOM(2, 30'000'000, seed);
        C65_RUN_RANDOM(3, 30'000'000, seed);
    }
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

}  // namespace
}  // namespace chunk65::harness
