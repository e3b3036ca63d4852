// The one-function scheme against its fallback-only frame: the window rule, the frame's
// fallback loop on its own, random programs on a mirrored-RAM map under fast synthetic
// windows, and the worked examples under the real 600 Hz windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/translate65/onefn_writer.h"
#include "tools/translate65/tests/differential.h"
#include "tools/translate65/tests/image_file.h"
#include "tools/translate65/tests/onefn_glue.h"
#include "tools/translate65/tests/onefn_programs.h"

#if ONEFN_HAVE_EXAMPLES
#include "oex_onefn.h"
#endif
#if ONEFN_HAVE_RANDOM
#include "orand0_onefn.h"
#include "orand1_onefn.h"
#include "orand2_onefn.h"
#include "orand3_onefn.h"
#endif

namespace translate65::onefn_tests {
namespace {

using onefn_harness::fallback_run;
using onefn_harness::OnefnConfig;

constexpr ::onefn::WindowRule kWindows600{100000, 12, 11, 926};

TEST(OnefnWindows, StartsAndEndsOfTheFirstWindows) {
    struct Case {
        uint64_t n, start, end;
    };
    const Case cases[] = {{0, 0, 77}, {1, 8334, 8410}, {2, 16667, 16743}, {3, 25000, 25077}};
    for (const Case& c : cases) {
        EXPECT_EQ(kWindows600.start(c.n), c.start) << c.n;
        EXPECT_EQ(kWindows600.end(c.n), c.end) << c.n;
    }
    EXPECT_EQ(::onefn::window_limit(kWindows600, 1, 5000), 5000u);
    EXPECT_EQ(::onefn::window_limit(kWindows600, 1, 9000), 8334u);
}

// A unit run by the fallback-only frame alone, for the loop's own rules.
struct LoneTag {};
using Lone = onefn_harness::OnefnUnit<LoneTag>;

struct FallbackLoop : ::testing::Test {
    // code at 0x8000 (the reset vector), the IRQ routine at 0x9000.
    void start(std::initializer_list<uint8_t> code, std::initializer_list<uint8_t> irq, uint8_t p) {
        std::vector<uint8_t> image(0x10000, 0xEA);
        std::fill(image.begin(), image.begin() + 0x8000, 0);  // RAM and bus side
        size_t a = 0x8000;
        for (uint8_t b : code) image[a++] = b;
        a = 0x9000;
        for (uint8_t b : irq) image[a++] = b;
        image[0xFFFC] = 0x00;
        image[0xFFFD] = 0x80;
        image[0xFFFE] = 0x00;
        image[0xFFFF] = 0x90;
        Lone::power_on(image, OnefnConfig{}, fallback_run<Lone>);
        Lone::core_.cpu.P = p;
    }
};

TEST_F(FallbackLoop, TargetAtOrBelowTheCountRunsNothingButCountsAPassage) {
    start({0xEA}, {0x40}, 0x24);
    const cpu65::Cpu65Block before = Lone::core_.cpu;
    Lone::run_until(8);
    EXPECT_EQ(Lone::core_.cpu.cycles, before.cycles);
    EXPECT_EQ(Lone::core_.cpu.PC, before.PC);
    EXPECT_EQ(Lone::passages_, 1u);
    EXPECT_EQ(Lone::instructions_, 0u);
}

TEST_F(FallbackLoop, MaskedWindowIsLostAndTheWindowMovesOn) {
    // SEI; a loop of NOPs: I set through window 1, no interrupt, window 2 awaited after it.
    start({0x78, 0xEA, 0x4C, 0x01, 0x80}, {0xE6, 0xE0, 0x40}, 0x24);
    Lone::run_until(9000);
    EXPECT_EQ(Lone::memory_[0xE0], 0);
    EXPECT_EQ(Lone::window_, 2u);
}

TEST_F(FallbackLoop, IrqAtTheFirstBoundaryInTheWindowAndAgainAfterAnEarlyRti) {
    // CLI; NOPs. The routine INC $E0, RTI (5 + 6 + 7 entry) returns inside the window of
    // 76 cycles: four or five entries fit.
    start({0x58, 0xEA, 0x4C, 0x01, 0x80}, {0xE6, 0xE0, 0x40}, 0x24);
    Lone::run_until(8334);
    EXPECT_EQ(Lone::memory_[0xE0], 0);
    Lone::run_until(8500);
    EXPECT_GE(Lone::memory_[0xE0], 4);
    EXPECT_LE(Lone::memory_[0xE0], 5);
    EXPECT_EQ(Lone::window_, 2u);
}

TEST_F(FallbackLoop, TargetInsideAWindowLeavesItOpenForTheNextCall) {
    start({0x78, 0xEA, 0x4C, 0x01, 0x80}, {0xE6, 0xE0, 0x40}, 0x24);
    Lone::run_until(8350);
    EXPECT_EQ(Lone::window_, 1u);
    Lone::core_.cpu.P = 0x20;  // I cleared between calls: the window is still asserted
    Lone::core_.cpu.PC = 0x8001;
    Lone::run_until(8360);
    EXPECT_GE(Lone::memory_[0xE0], 1);
}

TEST_F(FallbackLoop, FarBehindWindowIsCaughtUpWithoutInterrupts) {
    start({0x58, 0xEA, 0x4C, 0x01, 0x80}, {0xE6, 0xE0, 0x40}, 0x20);
    Lone::core_.cpu.cycles = 100'100;  // windows 1..12 are over (12 is [100000, 100077))
    Lone::run_until(100'110);
    EXPECT_EQ(Lone::window_, 13u);
    EXPECT_EQ(Lone::memory_[0xE0], 0);
}

using onefn_programs::compare;

#if ONEFN_HAVE_RANDOM
struct Rand0F {};
struct Rand1F {};
struct Rand2F {};
struct Rand3F {};

using onefn_programs::random_config;

#define ONEFN_RANDOM(k, cycles, seed)                             \
    compare<Rand##k##Unit, onefn_harness::OnefnUnit<Rand##k##F>>( \
        "onefn_rand_" #k ".bin", random_config(k), orand##k::orand##k##_run_translated, cycles, seed, 3000)
#endif

TEST(OnefnRandomPrograms, TranslatedMatchesFallbackOnly) {
#if ONEFN_HAVE_RANDOM
    ONEFN_RANDOM(0, 3'000'000, 1);
    ONEFN_RANDOM(1, 3'000'000, 2);
    ONEFN_RANDOM(2, 3'000'000, 3);
    ONEFN_RANDOM(3, 3'000'000, 4);
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

TEST(OnefnRandomPrograms, SlowLongRunsWithOtherSlices) {
#if ONEFN_HAVE_RANDOM
    for (uint64_t seed = 100; seed < 103; ++seed) {
        ONEFN_RANDOM(0, 30'000'000, seed);
        ONEFN_RANDOM(1, 30'000'000, seed);
        ONEFN_RANDOM(2, 30'000'000, seed);
        ONEFN_RANDOM(3, 30'000'000, seed);
    }
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

#if ONEFN_HAVE_EXAMPLES
struct ExF {};
using ExFallback = onefn_harness::OnefnUnit<ExF>;

struct Examples : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(harness::read_rom(std::string(T65_PROGRAMS_DIR) + "/onefn_examples.bin", 0x8000, image_));
        config_.hook_pc = 0xC8A0;
        ExamplesUnit::power_on(image_, config_, oex::oex_run_translated);
        ExFallback::power_on(image_, config_, fallback_run<ExFallback>);
    }
    struct State {
        uint16_t pc;
        uint64_t cycles;
        uint64_t window = 1;
        uint8_t p = 0x30, y = 0, s = 0xF0;
    };
    template <class U>
    static void set(const State& st) {
        U::core_.cpu.PC = st.pc;
        U::core_.cpu.cycles = st.cycles;
        U::core_.cpu.P = st.p;
        U::core_.cpu.Y = st.y;
        U::core_.cpu.S = st.s;
        U::window_ = st.window;
    }
    // Both units from one state to one target; they must agree.
    void run(const State& st, uint64_t target, const char* what) {
        set<ExamplesUnit>(st);
        set<ExFallback>(st);
        ExamplesUnit::run_until(target);
        ExFallback::run_until(target);
        EXPECT_EQ((onefn_harness::difference<ExamplesUnit, ExFallback>()), "") << what;
    }
    std::vector<uint8_t> image_;
    OnefnConfig config_;
};

TEST_F(Examples, TheTranslationHasTheExpectedShape) {
    EXPECT_EQ(oex::oex_lowest_native, 0x8000);
    EXPECT_TRUE(::onefn::entry_bit(oex::oex_entry_bitmap, 0xC8A0));
    EXPECT_TRUE(::onefn::entry_bit(oex::oex_entry_bitmap, 0xC114));  // mid-block, entered by an RTS
    EXPECT_TRUE(::onefn::entry_bit(oex::oex_entry_bitmap, 0xD000));  // the IRQ vector's target
    EXPECT_FALSE(::onefn::entry_bit(oex::oex_entry_bitmap, 0x0200));
}

TEST_F(Examples, BoundThirteenBlockFusedOrSteppedAgrees) {
    // LDA $40, CMP $0200,Y, BNE, ADC #1, JSR: B = 13. With the limit at the window start
    // 8334: cycles + 13 = 8333 runs fused, = 8334 steps; the JSR still starts below it.
    struct Case {
        const char* what;
        uint64_t cycles;
        uint8_t y;
        uint64_t target;
    };
    const Case cases[] = {
        {"fused, no page change", 8320, 0x00, 9000},
        {"bound reached: stepped", 8321, 0x00, 9000},
        {"stepped with a page change", 8321, 0x10, 9000},
        {"target in the middle of the block", 8000, 0x00, 8005},
        {"target on the CMP", 8000, 0x00, 8003},
        {"window start in the middle of the block", 8330, 0x00, 8600},
    };
    for (const Case& c : cases) {
        run({0xC000, c.cycles, 1, 0x30, c.y}, c.target, c.what);
    }
    // One run of the block: LDA 3 + CMP 4 + BNE 2 + ADC 2 + JSR 6 = 17 (BNE not taken:
    // A = 0 equals the byte at 0x0200).
    set<ExamplesUnit>({0xC000, 100, 1, 0x30, 0});
    ExamplesUnit::run_until(101);
    EXPECT_EQ(ExamplesUnit::core_.cpu.PC, 0xC002);
    ExamplesUnit::run_until(117);
    EXPECT_EQ(ExamplesUnit::core_.cpu.PC, 0xC040);
    EXPECT_EQ(ExamplesUnit::core_.cpu.cycles, 117u);
}

TEST_F(Examples, WindowsMaskedUnmaskedAndReturnedEarlyAgree) {
    const State cases[] = {
        {0xC200, 8000, 1, 0x30},     // the SEI loop covers window 1: lost
        {0xC200, 8300, 1, 0x30},     // SEI just before the window, CLI after it
        {0xC203, 8330, 1, 0x34},     // I set as the window starts, CLI inside it
        {0xC8A0, 8300, 1, 0x30},     // main loop: IRQ, RTI inside the window, IRQ again
        {0xC8A0, 100'000, 1, 0x30},  // window far behind the count
        {0xC100, 8320, 1, 0x30},     // RTS into the middle of a block
        {0xC3E0, 8300, 1, 0x30},     // decimal ADC, page-crossing read and branch
    };
    for (const State& st : cases) {
        run(st, st.cycles + 30'000, "window case");
        ASSERT_FALSE(HasFailure()) << std::hex << st.pc << std::dec << " at " << st.cycles;
    }
    // The masked loop loses window 1 entirely.
    ExamplesUnit::memory_[0xE0] = 0;
    set<ExamplesUnit>({0xC200, 8000, 1, 0x30});
    ExamplesUnit::run_until(8500);
    EXPECT_EQ(ExamplesUnit::memory_[0xE0], 0);
    EXPECT_EQ(ExamplesUnit::window_, 2u);
}

TEST_F(Examples, HookCountsOnceWhetherEnteredDirectlyOrThroughTheDispatch) {
    // The main loop ends in an RTS to 0xC8A0: every turn after the first enters the hook
    // through the dispatch.
    run({0xC8A0, 8, 1, 0x30}, 400'000, "main loop");
    EXPECT_GT(ExamplesUnit::nodes_, 10u);
    EXPECT_EQ(ExamplesUnit::nodes_, ExFallback::nodes_);
    EXPECT_EQ(ExamplesUnit::nodes_ % 256, ExamplesUnit::memory_[0x30]);
}

TEST_F(Examples, RandomSlicesFromPowerOn) {
    compare<ExamplesUnit, ExFallback>("onefn_examples.bin", config_, oex::oex_run_translated, 2'000'000, 7,
                                      4000, false);
}
#endif

// The plan of the worked examples, built in the test from the same image: every native PC
// in exactly one block, the hook a block head, and the bound-13 block as a block.
TEST(OnefnPlan, BlocksPartitionTheNativePcs) {
    std::vector<uint8_t> image;
    if (!harness::read_image(std::string(T65_PROGRAMS_DIR) + "/onefn_examples.bin", image))
        GTEST_SKIP() << "the generated programs were not built";
    image.resize(0x8000);
    std::string text =
        "scheme onefn\nprefix p\nnamespace n\nbinding b\nglue g.h\nimage_base 0x8000\nram 0x0000-0x3FFF\n"
        "ram_mask 0x1FFF\nrom 0x8000-0xFFFF\nvector_entries 0xFFFC 0xFFFE\nbank 0\ntranslate "
        "0x8000-0xFFFF\nhook 0xC8A0\n";
    std::string error;
    const auto d = onefn::parse_onefn_description(text, image, error);
    ASSERT_TRUE(d) << error;
    bool ok = false;
    const onefn::OnefnPlan plan = onefn::make_onefn_plan(*d, image, error, ok);
    ASSERT_TRUE(ok) << error;
    std::vector<int> seen(0x10000, 0);
    for (const Block& b : plan.blocks)
        for (const Step& st : b.steps) ++seen[st.pc];
    for (uint32_t pc = 0; pc < 0x10000; ++pc) EXPECT_EQ(seen[pc], plan.native[pc] ? 1 : 0) << pc;
    const Block& hook = plan.blocks[static_cast<size_t>(plan.block_of[0xC8A0])];
    EXPECT_EQ(hook.head, 0xC8A0);
    const Block& b13 = plan.blocks[static_cast<size_t>(plan.block_of[0xC000])];
    ASSERT_EQ(b13.steps.size(), 5u);
    EXPECT_EQ(b13.steps.back().pc, 0xC009);  // the JSR ends it
    EXPECT_EQ(plan.vector_target, 0xD000);
    EXPECT_EQ(plan.lowest, 0x8000);
}

// The checks of the image a translation is described for, on a small image of two runs:
// 0x8000 LDA #1, LDA #2, LDA #3, RTS and 0x8100 LDX #5, RTS, six native PCs in a table of
// 0x8000-0x8102 (259 slots, 253 to the fallback loop). A count that differs fails the plan
// with a message that names the machine.
TEST(OnefnPlan, ImageChecksNameTheMachine) {
    std::vector<uint8_t> image(0x8000, 0xFF);
    const uint8_t run1[] = {0xA9, 0x01, 0xA9, 0x02, 0xA9, 0x03, 0x60};
    const uint8_t run2[] = {0xA2, 0x05, 0x60};
    std::copy(std::begin(run1), std::end(run1), image.begin());
    std::copy(std::begin(run2), std::end(run2), image.begin() + 0x100);
    image[0x7FFA] = 0x00;  // NMI vector 0x8100
    image[0x7FFB] = 0x81;
    const std::string base =
        "scheme onefn\nprefix p\nnamespace n\nbinding b\nglue g.h\nimage_base 0x8000\n"
        "ram 0x0000-0x1FFF\nrom 0x4000-0xFFFF\nvector 0xFFFA\nsweep yes\nbank 0\n"
        "translate 0x8000-0x8006 0x8100-0x8102\nentry 0x8000 0x8100\nmachine Banc d'essai 2\n";
    struct Case {
        const char* checks;
        const char* error;  // nullptr: the plan is made
    };
    const Case cases[] = {
        {"", nullptr},
        {"expect_native 6\nexpect_table 0x8000-0x8102\nexpect_slots 259 253\n"
         "expect_run 0x8000-0x8006 4\nexpect_run 0x8100-0x8102 2\n",
         nullptr},
        {"expect_native 7\n", "Banc d'essai 2: 6 native instructions, 7 expected"},
        {"expect_table 0x8000-0x8104\n", "Banc d'essai 2: native PCs 0x8000-0x8102, 0x8000-0x8104 expected"},
        {"expect_slots 260 253\n", "Banc d'essai 2: 259 table slots, 253 to the fallback loop; 260 and 253"},
        {"expect_slots 259 254\n", "Banc d'essai 2: 259 table slots, 253 to the fallback loop; 259 and 254"},
        {"expect_run 0x8000-0x8006 4\nexpect_run 0x8100-0x8102 3\n",
         "Banc d'essai 2: 2 native instructions in 0x8100-0x8102, 3 expected"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto d = onefn::parse_onefn_description(base + c.checks, image, error);
        ASSERT_TRUE(d) << c.checks << error;
        bool ok = false;
        (void)onefn::make_onefn_plan(*d, image, error, ok);
        if (c.error == nullptr) {
            EXPECT_TRUE(ok) << c.checks << error;
        } else {
            EXPECT_FALSE(ok) << c.checks;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.checks << error;
        }
    }
    // A malformed check is refused with the description.
    for (const char* bad : {"expect_slots 259\n", "expect_run 0x8000-0x8006\n",
                            "expect_table 0x8006-0x8000\n", "expect_native many\n"}) {
        std::string error;
        EXPECT_FALSE(onefn::parse_onefn_description(base + bad, image, error)) << bad;
    }
}

TEST(OnefnDescription, RefusesWhatTheSchemeCannotTake) {
    const std::vector<uint8_t> image(0x8000, 0);
    const std::string base =
        "scheme onefn\nprefix p\nnamespace n\nimage_base 0x8000\nram 0x0000-0x3FFF\n"
        "rom 0x8000-0xFFFF\nbank 0\ntranslate 0x8000-0xFFFF\nentry 0x8000\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"no binding", base + "glue g.h\n"},
        {"a mask that is not all ones", base + "binding b\nglue g.h\nram_mask 0x1EFF\n"},
        {"a mask below the stack", base + "binding b\nglue g.h\nram_mask 0x00FF\n"},
        {"a vector outside the image",
         "image_base 0x8000\n" + base + "binding b\nglue g.h\nvector_entries 0x7000\n"},
        {"another scheme", base + "binding b\nglue g.h\nscheme chunks\n"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(onefn::parse_onefn_description(c.text, image, error)) << c.what;
    }
    std::string error;
    EXPECT_TRUE(onefn::parse_onefn_description(base + "binding b\nglue g.h\nram_mask 0x1FFF\n", image, error))
        << error;
    EXPECT_TRUE(onefn::selects_onefn(base));
    EXPECT_FALSE(onefn::selects_onefn("prefix p\n"));
}

}  // namespace
}  // namespace translate65::onefn_tests
