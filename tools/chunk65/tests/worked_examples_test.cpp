// The chunk scheme's worked examples at their addresses (examples.c65): the margin-17 loop
// and its turns, the region head against the budget, indexed-read and branch costs, the
// idle-loop fast-forward, a call into a BRK, and the node hook inside a region, each run in
// chunks and on the interpreter alone and compared.
#include <gtest/gtest.h>

#include <string>

#include "tools/chunk65/tests/differential.h"
#include "tools/translate65/tests/image_file.h"

#if C65_HAVE_EXAMPLES
#include "cex_chunks.h"
namespace {
struct ExT {};
struct ExI {};
}  // namespace
using ExChunks = chunk65::harness::ChunkUnit<ExT>;
using ExInterpreted = chunk65::harness::ChunkUnit<ExI>;
CHUNK65_HARNESS_GLUE(chunk65::tests::cex, cex, ExChunks)
#endif

namespace chunk65::harness {
namespace {

#if C65_HAVE_EXAMPLES
struct State {
    uint16_t pc;
    uint8_t x = 0, y = 0, p = 0x34;
    // At 78125 / 4 = 19,531.25 cycles a tick, tick 5 falls at 97,656.25 and tick 6 at 117,187.5.
    // Runs from here are a few hundred cycles long, so no tick falls inside them.
    uint64_t cycles = 100'000;  // between the windows of ticks 5 and 6
    uint64_t tick = 6;
};

// Gives each test two freshly powered units with the same image and settings, one bound to the
// translation and one with none. A failed image read ends SetUp at once, and the test body is then
// not run.
struct ExamplesFixture : ::testing::Test {
    void SetUp() override {
        std::vector<uint8_t> image;
        ASSERT_TRUE(translate65::harness::read_image(std::string(C65_PROGRAMS_DIR) + "/examples.bin", image));
        ChunkConfig config;
        config.tick = true;
        config.tick_rule = TickRule{78125, 4, 55};
        // This address lies inside the loop that starts at 0x4000, so the hook has to fire in the
        // middle of a region.
        config.hook_pc = 0x4003;
        ExChunks::bind(&tests::cex::cex_chunk_translation());
        ExInterpreted::bind(nullptr);
        ExChunks::power_on(image, config);
        ExInterpreted::power_on(image, config);
    }
    // Sets only these registers, the cycle count and the next tick. Memory carries over from the
    // run before, so tests that use the counter at 0xE0 read it first and compare relative to
    // that.
    template <class U>
    static void set(const State& s) {
        U::core_.cpu.PC = s.pc;
        U::core_.cpu.X = s.x;
        U::core_.cpu.Y = s.y;
        U::core_.cpu.P = s.p;
        U::core_.cpu.cycles = s.cycles;
        U::irq_tick_ = s.tick;
    }
    // Both units from the same state to the same target; their states must agree.
    void run(const State& s, uint64_t target) {
        set<ExChunks>(s);
        set<ExInterpreted>(s);
        ExChunks::run_until(target);
        ExInterpreted::run_until(target);
        EXPECT_EQ((difference<ExChunks, ExInterpreted>()), "")
            << std::hex << s.pc << " to " << std::dec << target;
    }
    // Reads the chunk unit alone, because run() has already compared it with the interpreter. The
    // state passed must be the one the last run started from.
    static uint64_t spent(const State& s) { return ExChunks::core_.cpu.cycles - s.cycles; }
};

// An instruction that starts before the target runs to its end, so a run can overshoot. With 17
// cycles to go, the BNE of an 18-cycle turn starts at 15 and ends at 18. With 8 to go, the next
// instruction would start at the target itself, so the run stops there.
TEST_F(ExamplesFixture, MarginSeventeenLoopTurns) {
    struct Case {
        const char* what;
        uint8_t x, p;
        uint64_t target_after;  // target = cycles + this
        uint64_t spent;
    };
    const Case cases[] = {
        {"one turn, region run (cycles + 17 = budget - 1)", 0x05, 0x34, 18, 18},
        {"one turn with a page crossed", 0x10, 0x34, 18, 19},
        {"one turn in decimal mode", 0x05, 0x3C, 18, 19},
        {"cycles + 17 = budget: step forms, the BNE still starts", 0x05, 0x34, 17, 18},
        {"step forms stop before the STA", 0x05, 0x34, 8, 8},
        {"two turns", 0x05, 0x34, 36, 36},
    };
    for (const Case& c : cases) {
        const State s{0x4000, c.x, 0, c.p};
        run(s, s.cycles + c.target_after);
        EXPECT_EQ(spent(s), c.spent) << c.what;
    }
}

// A target one cycle ahead lets exactly one instruction start, and it finishes, so the cycles
// spent are its full cost.
TEST_F(ExamplesFixture, InstructionCosts) {
    struct Case {
        const char* what;
        uint16_t pc;
        uint8_t y, p;
        uint64_t spent;
        uint16_t pc_after;
    };
    // 0x02F0 + 0x10 = 0x0300 is on the next page, while 0x02F0 + 0x0F = 0x02FF is not; the store
    // costs 5 either way. The branch at 0x40F6 goes from page 0x40 to 0x4120, which adds a cycle.
    // P of 0x36 has the Z bit set, so BNE falls through.
    const Case cases[] = {
        {"LDA $02F0,Y with Y 0x10 crosses", 0x4100, 0x10, 0x34, 5, 0x4103},
        {"LDA $02F0,Y with Y 0x0F", 0x4100, 0x0F, 0x34, 4, 0x4103},
        {"STA $02F0,Y with Y 0x10", 0x4103, 0x10, 0x34, 5, 0x4106},
        {"STA $02F0,Y with Y 0x0F", 0x4103, 0x0F, 0x34, 5, 0x4106},
        {"BNE taken, same page", 0x40F0, 0, 0x34, 3, 0x40F4},
        {"BNE taken, next page", 0x40F6, 0, 0x34, 4, 0x4120},
        {"BNE not taken", 0x40F0, 0, 0x36, 2, 0x40F2},
    };
    for (const Case& c : cases) {
        const State s{c.pc, 0, c.y, c.p};
        run(s, s.cycles + 1);
        EXPECT_EQ(spent(s), c.spent) << c.what;
        EXPECT_EQ(ExChunks::core_.cpu.PC, c.pc_after) << c.what;
    }
}

// A turn of either loop takes 3 cycles, so the clock must land on the first whole turn at or past
// the target: from 1000, a target of 1010 ends at 1012 and 1009 ends at 1009. With the target
// already reached, nothing moves.
TEST_F(ExamplesFixture, IdleLoopFastForward) {
    struct Case {
        uint64_t cycles, target, after;
    };
    const Case cases[] = {{1000, 1010, 1012}, {1000, 1009, 1009}, {1010, 1010, 1010}, {1000, 1003, 1003}};
    for (const Case& c : cases) {
        for (uint16_t loop : {0x5ED0, 0x5F3A}) {
            State s{loop};
            s.cycles = c.cycles;
            s.tick = 1;
            run(s, c.target);
            EXPECT_EQ(ExChunks::core_.cpu.cycles, c.after) << c.cycles << " to " << c.target;
            EXPECT_EQ(ExChunks::core_.cpu.PC, loop);
        }
    }
    // Across a tick's window with I clear: the interrupt is entered at the interpreter's cycle.
    State s{0x5ED0, 0, 0, 0x30};
    s.cycles = 19'000;
    s.tick = 1;
    // The counter is a byte and may wrap, hence the cast on the expected value below.
    const uint8_t count = ExChunks::memory_[0xE0];
    run(s, 20'000);
    EXPECT_EQ(ExChunks::memory_[0xE0], static_cast<uint8_t>(count + 3));  // entered at 19,532 and twice again
    EXPECT_EQ(ExChunks::irq_tick_, 2u);
}

// The code at 0x4200 must raise the counter at 0xE0 once and settle in the idle loop at 0x5ED0
// within the 200 cycles.
TEST_F(ExamplesFixture, CallIntoABrkRunsItOnTheInterpreter) {
    const State s{0x4200};
    const uint8_t count = ExChunks::memory_[0xE0];
    run(s, s.cycles + 200);
    EXPECT_EQ(ExChunks::memory_[0xE0], static_cast<uint8_t>(count + 1));
    EXPECT_EQ(ExChunks::core_.cpu.PC, 0x5ED0);
    EXPECT_GT(ExChunks::instructions_, 0u);
}

TEST_F(ExamplesFixture, NodeHookInsideARegionAndEntryAtTheLimit) {
    const State s{0x4000, 0x40, 0, 0x34};
    // Room for about 30 turns of 18 cycles. Even at 19 cycles for each turn, 545 cycles hold 28,
    // so the bound of 25 hooks leaves some slack.
    run(s, s.cycles + 18 * 30 + 5);
    EXPECT_GT(ExChunks::nodes_, 25u);
    const uint64_t before = ExChunks::core_.cpu.cycles;
    // A target equal to the current cycle must not start another instruction.
    ExChunks::run_until(before);
    EXPECT_EQ(ExChunks::core_.cpu.cycles, before);
}
#else
TEST(ChunkWorkedExamples, NotBuilt) {
    GTEST_SKIP() << "the examples image was not built (cross build without host tools)";
}
#endif

}  // namespace
}  // namespace chunk65::harness
