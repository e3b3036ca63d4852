// Randomly generated programs (loops, calls, computed jumps, self-modified return
// addresses, decimal mode, masked sections, busy waits, I/O by every addressing mode) run
// interpreted and translated under pseudo-random interrupt points and slice lengths.
#include <gtest/gtest.h>

#include "tools/translate65/tests/differential.h"
#include "tools/translate65/tests/image_file.h"

#include <fstream>
#include <string>

#if T65_HAVE_RANDOM
#include "rand0_translation.h"
#include "rand1_translation.h"
#include "rand2_translation.h"
#include "rand3_translation.h"
#include "rand4_translation.h"
#include "rand5_translation.h"

// The two empty structs serve only as distinct template arguments, so each program gets a
// translated and an interpreted HarnessUnit whose static state is shared with no other unit.
// Expand this at global scope: the glue line names its namespace from translate65 down, and the
// aliases must be visible to the tests below.
#define T65_RANDOM_UNIT(k)                                                      \
    namespace {                                                                 \
    struct Rand##k##T {};                                                       \
    struct Rand##k##I {};                                                       \
    }                                                                           \
    using Rand##k##Translated = translate65::harness::HarnessUnit<Rand##k##T>;  \
    using Rand##k##Interpreted = translate65::harness::HarnessUnit<Rand##k##I>; \
    T65_HARNESS_GLUE(translate65::tests::rand##k, rand##k, Rand##k##Translated)

T65_RANDOM_UNIT(0)
T65_RANDOM_UNIT(1)
T65_RANDOM_UNIT(2)
T65_RANDOM_UNIT(3)
T65_RANDOM_UNIT(4)
T65_RANDOM_UNIT(5)
#endif

namespace translate65::harness {
namespace {

#if T65_HAVE_RANDOM
// Runs program k on both units with the same hook, machine configuration and plan, then checks
// that the run was not only equal but also eventful. The ASSERT on the image returns from this
// function alone, so the calling test still goes on to its next program.
template <class T, class I>
void run_random(int k, const cpu65::HandlerFn* table, cpu65::HandlerFn stub, uint16_t hook, uint64_t cycles,
                uint64_t seed) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(
        read_rom(std::string(T65_PROGRAMS_DIR) + "/rand_" + std::to_string(k) + ".bin", 0x8000, image));
    T::bind_table(table, stub);
    // With no handler table bound, this unit has only the interpreter to run on, which makes it
    // the reference.
    I::bind_table(nullptr, nullptr);
    T::hook_pc_ = I::hook_pc_ = hook;
    T::hook_on_ = I::hook_on_ = true;
    MachineConfig config;  // RAM 0x0000-0x0FFF, bus side 0x1000-0x7FFF, ROM from 0x8000
    config.tick_base = 1500;
    config.tick_jitter = 9000;
    // One seed drives both the tick points and the slice lengths, so a failing run can be repeated
    // from its k and seed.
    config.tick_seed = seed;
    // Some bus writes raise the exit request, so that its exits are taken too.
    config.exit_request_mask = 0x0007;
    // Only the low three address bits are compared: for program 3, a write to 0x1003 or 0x100B
    // matches.
    config.exit_request_match = static_cast<uint16_t>(k % 8);
    DifferentialPlan plan;
    plan.seed = seed;
    plan.max_cycles = cycles;
    plan.max_slice = 3000;
    const DifferentialRun run = run_differential<T, I>(image, config, plan);
    EXPECT_TRUE(run.equal) << "program " << k;
    EXPECT_GT(run.nodes, 0u) << "program " << k << " never reached its main loop again";
    // These lower bounds keep an equal result from passing when hardly any interrupts or bus
    // accesses took place.
    EXPECT_GT(run.ticks, 10u);
    EXPECT_GT(run.io_accesses, 0u);
}

// k is pasted into identifiers, so it must be a literal digit; a loop variable would not work.
#define T65_RUN_RANDOM(k, cycles, seed)                                                                 \
    run_random<Rand##k##Translated, Rand##k##Interpreted>(k, tests::rand##k::rand##k##_handler_table,   \
                                                          &tests::rand##k::rand##k##_untranslated_stub, \
                                                          hook_of(k), cycles, seed)

uint16_t hook_of(int k) {
    // The description written beside each image names its hook.
    std::ifstream in(std::string(T65_PROGRAMS_DIR) + "/rand_" + std::to_string(k) + ".t65");
    std::string word;
    // Reads word by word and takes the first "hook" followed by another word, parsed as
    // hexadecimal: "hook 8A45" gives 0x8A45. A missing file or entry gives 0.
    while (in >> word)
        if (word == "hook" && in >> word) return static_cast<uint16_t>(std::stoul(word, nullptr, 16));
    return 0;
}
#endif

TEST(RandomPrograms, TranslatedMatchesInterpreted) {
#if T65_HAVE_RANDOM
    T65_RUN_RANDOM(0, 3'000'000, 1);
    T65_RUN_RANDOM(1, 3'000'000, 2);
    T65_RUN_RANDOM(2, 3'000'000, 3);
    T65_RUN_RANDOM(3, 3'000'000, 4);
    T65_RUN_RANDOM(4, 3'000'000, 5);
    T65_RUN_RANDOM(5, 3'000'000, 6);
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

TEST(RandomPrograms, SlowLongRunsWithOtherInterruptPoints) {
#if T65_HAVE_RANDOM
    // Seeds 100 to 102 differ from the 1 to 6 used above, and each run may last ten times as many
    // cycles.
    for (uint64_t seed = 100; seed < 103; ++seed) {
        T65_RUN_RANDOM(0, 30'000'000, seed);
        T65_RUN_RANDOM(1, 30'000'000, seed);
        T65_RUN_RANDOM(2, 30'000'000, seed);
        T65_RUN_RANDOM(3, 30'000'000, seed);
        T65_RUN_RANDOM(4, 30'000'000, seed);
        T65_RUN_RANDOM(5, 30'000'000, seed);
    }
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

}  // namespace
}  // namespace translate65::harness
