// The first-generation translation (linear blocks, no return guesses, no interrupt or
// exit-request tests, RTI through the table copy, every instruction boundary of its code
// ranges): its worked examples as handlers called with a chosen state, then whole programs
// run interpreted and translated side by side under NMIs with the first handler of each run
// taken from the static table.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tools/translate65/tests/differential.h"
#include "tools/translate65/tests/handler_fixture.h"
#include "tools/translate65/tests/image_file.h"

#if T65_HAVE_FIRST_GENERATION
#include "fgex_translation.h"
namespace {
// These two empty types serve only as template arguments. HarnessUnit keeps its block, core,
// counters and log in static members, so a tag of its own gives each machine separate globals and
// lets the translated and the interpreted one run side by side. The anonymous namespace keeps
// those instantiations private to this test program source.
struct FgT {};
struct FgI {};
}  // namespace
using Fg = translate65::harness::HarnessUnit<FgT, true>;
using FgInterpreted = translate65::harness::HarnessUnit<FgI, true>;
// The glue goes to the translated unit only, since generated handlers reach the bus and node
// counter through it. Its counter is a reference into run_, which power_on resets by assignment,
// so the reference stays valid from one power-on to the next.
T65_HARNESS_GLUE(translate65::tests::first_generation, fgex, Fg)
#endif

#if T65_HAVE_RANDOM
#include "randfg0_translation.h"
#include "randfg1_translation.h"
#define T65_FG_RANDOM_UNIT(k)                                                             \
    namespace {                                                                           \
    struct RandFg##k##T {};                                                               \
    struct RandFg##k##I {};                                                               \
    }                                                                                     \
    using RandFg##k##Translated = translate65::harness::HarnessUnit<RandFg##k##T, true>;  \
    using RandFg##k##Interpreted = translate65::harness::HarnessUnit<RandFg##k##I, true>; \
    T65_HARNESS_GLUE(translate65::tests::randfg##k, randfg##k, RandFg##k##Translated)
T65_FG_RANDOM_UNIT(0)
T65_FG_RANDOM_UNIT(1)
#endif

#if T65_HAVE_FX6502FG
#include "fx6502fg_translation.h"
namespace {
// Separate tags again, so that this program's memory, table copy and counters are not those of the
// units above.
struct Fx6502FgT {};
struct Fx6502FgI {};
}  // namespace
using Fx6502FgTranslated = translate65::harness::HarnessUnit<Fx6502FgT, true>;
using Fx6502FgInterpreted = translate65::harness::HarnessUnit<Fx6502FgI, true>;
// The namespace and prefix must match those in the generated header, whose handlers call these
// stubs and bus functions by name.
T65_HARNESS_GLUE(translate65::tests::fx6502fg, fx6502fg, Fx6502FgTranslated)
#endif

#if T65_HAVE_FX65C02FG
#include "fx65c02fg_translation.h"
namespace {
// As with the NMOS pair, one tag for the translated machine and one for its interpreted twin.
struct Fx65c02FgT {};
struct Fx65c02FgI {};
}  // namespace
using Fx65c02FgTranslated = translate65::harness::HarnessUnit<Fx65c02FgT, true>;
using Fx65c02FgInterpreted = translate65::harness::HarnessUnit<Fx65c02FgI, true>;
T65_HARNESS_GLUE(translate65::tests::fx65c02fg, fx65c02fg, Fx65c02FgTranslated)
#endif

namespace translate65::harness {
namespace {

// The first-generation machine: RAM to 0x1FFF, bus side 0x2000-0x3FFF, then image.
MachineConfig mm4_like(uint64_t gap, uint64_t jitter, uint64_t seed) {
    // Addresses between ram_last and rom_first fall to the bus side. A gap of 0 means no NMI at
    // all, whatever the jitter, because power_on sets the first tick only when tick_base is not 0.
    MachineConfig c;
    c.ram_last = 0x1FFF;
    c.rom_first = 0x4000;
    c.tick_base = gap;
    c.tick_jitter = jitter;
    c.tick_seed = seed;
    return c;
}

#if T65_HAVE_FIRST_GENERATION
namespace fg = translate65::tests::first_generation;

// Holds the image between calls of SetUp. The tests call SetUp again by hand wherever a case must
// start from untouched memory and flags.
class FirstGeneration : public HandlerFixture<Fg> {
  protected:
    void SetUp() override {
        // The 16 KB below the ROM are filled with 0xFF, the value the pointer load at 0x9019 is
        // later expected to read. The table is bound before it is copied, because the copy is made
        // once. reset_state comes after power_on, which clears the flag slot it sets.
        ASSERT_TRUE(read_rom(std::string(T65_PROGRAMS_DIR) + "/first_generation.bin", 0x8000, image_));
        std::fill(image_.begin() + 0x4000, image_.begin() + 0x8000, 0xFF);
        Fg::bind_table(fg::fgex_handler_table, &fg::fgex_untranslated_stub);
        Fg::power_on(image_, mm4_like(0, 0, 1));
        Fg::Runtime::copy_table_once();
        Fg::hook_pc_ = 0xB6A8;
        Fg::hook_on_ = true;
        reset_state();
    }

    std::vector<uint8_t> image_;
};

// The block may run only while the budget is above its worst-case cost, so that it never has to
// stop halfway. Each path then charges its own cycles, not the bound: 7 to 20 here against 32.
TEST_F(FirstGeneration, Block83EARunsAboveItsBoundOf32AndChargesEachPath) {
    struct Case {
        uint8_t x, a, m36;
        bool decimal;
        // The handler the block must hand on to, which tells the paths apart along with the cost.
        cpu65::HandlerFn next;
        int64_t cost;
    };
    // Costs differ by single cycles: a page crossing in CMP adds one (7 to 8, 18 to 19), a BCC not
    // taken saves one (19 to 18), and decimal mode adds one (19 to 20).
    const Case cases[] = {
        {0x10, 1, 0, false, &fg::fgex_pc_83fa, 7},      // BNE taken
        {0xC0, 1, 0, false, &fg::fgex_pc_83fa, 8},      // with CMP's page crossing
        {0x10, 0, 0, false, &fg::fgex_pc_83fa, 19},     // BCC taken
        {0x10, 0, 0xF8, false, &fg::fgex_pc_83f8, 18},  // BCC not taken: on at the head 0x83F8
        {0xC0, 0, 0xF8, false, &fg::fgex_pc_83f8, 19},
        {0x10, 0, 0, true, &fg::fgex_pc_83fa, 20},  // decimal ADC
    };
    for (const Case& c : cases) {
        // The previous case has left its registers, memory and perhaps the D flag behind, so each
        // case starts from a new power-on.
        SetUp();
        state_.x = c.x;
        state_.a = c.a;
        mem()[0x36] = c.m36;
        // Bit 3 of the flag slot is D. reset_state leaves the slot at 0x34, where it is clear.
        if (c.decimal) Fg::block_.flag_slot |= 0x08;
        state_.budget = 100;
        EXPECT_EQ(fg::fgex_pc_83ea(state_).next, c.next) << int(c.x) << " " << int(c.a) << " " << int(c.m36);
        EXPECT_EQ(state_.budget, 100 - c.cost) << int(c.x) << " " << int(c.a) << " " << int(c.m36);
    }
    // The last case set D; this clears it before the budget limit is tried.
    SetUp();
    state_.budget = 32;  // a budget equal to the bound: the step handler, nothing run
    EXPECT_EQ(fg::fgex_pc_83ea(state_).next, &fg::fgex_cold_83ea);
    EXPECT_EQ(state_.budget, 32);
    // 33 is the smallest budget above the bound, so the block itself must run and go elsewhere
    // than to its step handler.
    state_.budget = 33;
    EXPECT_NE(fg::fgex_pc_83ea(state_).next, &fg::fgex_cold_83ea);
}

// A taken branch costs 2 + 1, and one more because it goes from page 0x83 to page 0x84. With 3
// cycles before it that makes 7, and 100 becomes 93.
TEST_F(FirstGeneration, BranchAcrossAPageCostsFourOnThePathOf7) {
    mem()[0x1C] = 0;
    state_.budget = 100;
    EXPECT_EQ(fg::fgex_pc_83fa(state_).next, &fg::fgex_pc_8409);
    EXPECT_EQ(state_.budget, 93);
}

// A budget of 73 is just above the bound and runs the block whole; 72 equals it and goes through
// the step handlers. Both ways must charge 48 cycles, leave at the same PC and count the node at
// 0xB6A8 exactly once.
TEST_F(FirstGeneration, NodeHookInsideBlockB690CountsOnceWhoeverRunsIt) {
    for (const int64_t budget : {int64_t{73}, int64_t{72}}) {  // the block, then its step handlers
        SetUp();
        // RTS adds 1 to the address it pulls, so 0x1233 leads to 0x1234. The table has no handler
        // there, and the chain ends at the untranslated stub.
        push_return(0x1233);  // back to an untranslated address
        state_.x = 1;
        state_.y = 2;
        state_.budget = budget;
        const uint64_t nodes = Fg::run_.node_counter;
        cpu65::HandlerFn next = &fg::fgex_pc_b690;
        int handlers = 0;
        // The limit of 20 ends the loop if the chain never gets to the stub; the count of handlers
        // then fails the test.
        while (next != &fg::fgex_untranslated_stub && handlers < 20) {
            next = next(state_).next;
            ++handlers;
        }
        EXPECT_EQ(Fg::run_.node_counter, nodes + 1) << budget;
        EXPECT_EQ(state_.budget, budget - 48) << budget;
        EXPECT_EQ(Fg::block_.exit_pc, 0x1234u);
        EXPECT_EQ(handlers, budget == 73 ? 1 : 13) << budget;  // the block, or its test and 12 steps
    }
}

// The target of an indirect access is known only at run time. One on the bus side must be left to
// the interpreter with PC still at the instruction and its cycles uncharged, while RAM and image
// accesses finish in the handler. The budget carries through all three parts: 500, 480, 475, 468.
TEST_F(FirstGeneration, PointerAccessesByTheirTarget) {
    // STA ($E0),Y to 0x2000 + Y: the seven instructions before it are charged, then its step
    // handler hands it to the interpreter.
    state_.y = 6;
    state_.budget = 500;
    EXPECT_EQ(fg::fgex_pc_9000(state_).next, &fg::fgex_pc_900f);
    EXPECT_EQ(state_.budget, 500 - 20);
    EXPECT_EQ(fg::fgex_pc_900f(state_).next, &fg::fgex_untranslated_stub);
    EXPECT_EQ(Fg::block_.exit_pc, 0x900Fu);
    EXPECT_EQ(state_.budget, 480) << "the interpreter charges it";
    // LDA ($E2),Y from 0x4000-0x7FFF stays in translated code and reads 0xFF.
    mem()[0xE2] = 0x00;
    mem()[0xE3] = 0x40;
    state_.y = 1;
    EXPECT_EQ(fg::fgex_pc_9019(state_).next, &fg::fgex_pc_901b);
    EXPECT_EQ(state_.a, 0xFFu);
    EXPECT_EQ(state_.budget, 475);
    // A decimal ADC ($E4),Y whose pointer plus Y crosses a page: 5 + 1 + 1.
    mem()[0xE4] = 0xFE;
    mem()[0xE5] = 0x1E;
    mem()[0x1F01] = 0x27;
    state_.y = 3;
    state_.a = 0x15;
    state_.carry = 0;
    Fg::block_.flag_slot |= 0x08;
    EXPECT_EQ(fg::fgex_pc_902b(state_).next, &fg::fgex_pc_902d);
    EXPECT_EQ(state_.budget, 468);
    EXPECT_EQ(state_.a, 0x42u);
}

// BIT takes Z from A AND the byte, but N and V from bits 7 and 6 of the byte alone. N and V must
// therefore come out the same for all three values of A, and only Z changes.
TEST_F(FirstGeneration, BitOfTheRomByteAt0xC74F) {
    struct Case {
        uint8_t a;
        bool z;
    };
    for (const Case c : {Case{0x40, false}, Case{0x01, true}, Case{0xFF, false}}) {
        state_.a = c.a;
        state_.budget = 50;
        // Cleared for each case, so that a V left by the case before cannot pass for this one's.
        Fg::block_.v_slot = 0;
        EXPECT_EQ(fg::fgex_pc_9030(state_).next, &fg::fgex_pc_9033);
        // nz holds both flags: Z is set when the low byte is zero, and N is looked for in bits 7
        // and 8.
        EXPECT_EQ((state_.nz & 0xFF) == 0, c.z) << int(c.a);
        EXPECT_EQ(state_.nz & 0x180, 0u) << "N clear";
        EXPECT_NE(Fg::block_.v_slot & 0x80, 0u) << "V set";
        EXPECT_EQ(state_.budget, 46);
    }
}

// A step runs as long as any budget is left and may overshoot it: 1 - 6 = -5. The debt must stay
// in the budget, and no further instruction may run before control goes back to the run loop.
TEST_F(FirstGeneration, OneCycleLeftForASixCycleStepLeavesMinusFive) {
    push_return(0x800F);  // the return point of the first JSR in the main loop: 0x8010
    state_.budget = 1;
    const cpu65::Transfer t = fg::fgex_pc_9036(state_);  // RTS
    EXPECT_EQ(state_.budget, -5);
    EXPECT_EQ(Fg::block_.exit_pc, 0x8010u);
    // RTS finds its next handler by the pulled PC in the table copy; the second check shows that
    // the copy holds the translated handler for 0x8010.
    ASSERT_EQ(t.next, Fg::block_.table_copy[0x8010]);
    ASSERT_EQ(t.next, &fg::fgex_pc_8010);
    // The next handler leaves at once: its block does not run, its step handler exits.
    cpu65::HandlerFn next = t.next;
    // A few hops are allowed, since a block first passes to its step handler, which then leaves.
    // None of them may charge cycles or move the exit PC.
    for (int i = 0; i < 3 && next != &fg::fgex_exit_stub; ++i) next = next(state_).next;
    EXPECT_EQ(next, &fg::fgex_exit_stub);
    EXPECT_EQ(Fg::block_.exit_pc, 0x8010u);
    EXPECT_EQ(state_.budget, -5);
}

// RTI pulls P first and then PC, and unlike RTS adds nothing to the PC, so the pushed 0x8004 is
// the very address it goes on at.
TEST_F(FirstGeneration, RtiGoesOnThroughTheTableCopyAtThePulledPc) {
    push_return(0x8004);  // pushed as a PC, not a return address: high, low
    push(0x30 | cpu65::kFlagC | cpu65::kFlagV);
    state_.budget = 100;
    const cpu65::Transfer t = fg::fgex_pc_8f08(state_);
    EXPECT_EQ(Fg::block_.exit_pc, 0x8004u);
    EXPECT_EQ(t.next, Fg::block_.table_copy[0x8004]);
    EXPECT_EQ(t.next, &fg::fgex_pc_8004);
    // Carry is kept in bit 8 of its slot and V in bit 7 of v_slot, so the pulled P has to be
    // spread over both.
    EXPECT_NE(state_.carry & 0x100, 0u);
    EXPECT_NE(Fg::block_.v_slot & 0x80, 0u);
    EXPECT_EQ(state_.budget, 94);
}

// The first case has a fixed NMI period of 8192 cycles, about 366 NMIs in 3,000,000 cycles. The
// second draws each gap from 300 to 5300, so that NMIs fall at changing points of the program.
TEST_F(FirstGeneration, WholeImageMatchesTheInterpreterUnderNmis) {
    struct Case {
        uint64_t gap, jitter, seed;
    };
    for (const Case c : {Case{8192, 0, 1}, Case{300, 5000, 2}}) {
        FgInterpreted::bind_table(nullptr, nullptr);
        // The interpreted unit has its own static hook settings; without the same hook its node
        // count would stay 0 while the translated one's rises.
        FgInterpreted::hook_pc_ = 0xB6A8;
        FgInterpreted::hook_on_ = true;
        DifferentialPlan plan;
        plan.seed = c.seed;
        plan.max_cycles = 3'000'000;
        plan.max_slice = 3000;
        const DifferentialRun run =
            run_differential<Fg, FgInterpreted>(image_, mm4_like(c.gap, c.jitter, c.seed), plan);
        EXPECT_TRUE(run.equal) << c.gap;
        EXPECT_GT(run.nodes, 1000u);
        EXPECT_GT(run.ticks, 100u);
        EXPECT_GT(run.io_accesses, 1000u) << "NMI reads and the handed-back pointer stores";
    }
}
#endif

#if T65_HAVE_RANDOM
// Runs one generated program on the units T and I. A failed ASSERT returns from this function
// only, so the calling test still goes on to its next program.
template <class T, class I>
void run_random_under_nmi(int k, const cpu65::HandlerFn* table, cpu65::HandlerFn stub, uint64_t seed) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(
        read_rom(std::string(T65_PROGRAMS_DIR) + "/rand_" + std::to_string(k) + ".bin", 0x8000, image));
    // The NMI enters the program's interrupt routine, named by its IRQ vector.
    image[0xFFFA] = image[0xFFFE];
    image[0xFFFB] = image[0xFFFF];
    // Stays 0 if the file names no hook. The file is read word by word, the word after "hook" is
    // taken as hexadecimal, and the last one found wins.
    uint16_t hook = 0;
    {
        std::ifstream in(std::string(T65_PROGRAMS_DIR) + "/rand_" + std::to_string(k) + "_fg.t65");
        std::string word;
        while (in >> word)
            if (word == "hook" && in >> word) hook = static_cast<uint16_t>(std::stoul(word, nullptr, 16));
    }
    T::bind_table(table, stub);
    I::bind_table(nullptr, nullptr);
    // Both units must count at the same address for their node counts to agree.
    T::hook_pc_ = I::hook_pc_ = hook;
    T::hook_on_ = I::hook_on_ = true;
    MachineConfig config;  // the Victoria-like map of the random programs
    // Gaps run from 1500 to 10500 cycles, so even the longest leaves well over the 10 ticks asked
    // for below.
    config.tick_base = 1500;
    config.tick_jitter = 9000;
    config.tick_seed = seed;
    DifferentialPlan plan;
    plan.seed = seed;
    plan.max_cycles = 3'000'000;
    plan.max_slice = 3000;
    const DifferentialRun run = run_differential<T, I>(image, config, plan);
    EXPECT_TRUE(run.equal) << "program " << k;
    EXPECT_GT(run.nodes, 0u) << "program " << k;
    EXPECT_GT(run.ticks, 10u);
}
#endif

// Each program has its own pair of units, so the second never sees the first one's memory or table
// copy, and its own seed for NMI gaps and slices.
TEST(FirstGenerationPrograms, RandomProgramsMatchTheInterpreterUnderNmis) {
#if T65_HAVE_RANDOM
    run_random_under_nmi<RandFg0Translated, RandFg0Interpreted>(
        0, tests::randfg0::randfg0_handler_table, &tests::randfg0::randfg0_untranslated_stub, 7);
    run_random_under_nmi<RandFg1Translated, RandFg1Interpreted>(
        1, tests::randfg1::randfg1_handler_table, &tests::randfg1::randfg1_untranslated_stub, 8);
#else
    GTEST_SKIP() << "the generated programs were not built (cross build without host tools)";
#endif
}

// The success address is where the test program ends after passing its checks. Both units must get
// there in step, with NMIs arriving throughout.
template <class T, class I>
void run_functional_under_nmi(const char* file, const cpu65::HandlerFn* table, cpu65::HandlerFn stub,
                              uint16_t success, uint64_t seed) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(read_image(std::string(BRISEL_TESTDATA_DIR) + "/6502/" + file, image)) << file;
    // The program's NMI trap becomes a bare RTI: an NMI then only costs time and stack bytes
    // below S, which the program never reads.
    const uint16_t trap = static_cast<uint16_t>(image[0xFFFA] | (image[0xFFFB] << 8));
    // 0x40 is RTI. It pulls back the P and PC that NMI entry pushed, so the program resumes with
    // its flags unchanged.
    image[trap] = 0x40;
    T::bind_table(table, stub);
    I::bind_table(nullptr, nullptr);
    MachineConfig config;
    // With RAM up to 0xFFFF and ROM starting past the end, no address is on the bus side, and the
    // program can write anywhere.
    config.ram_last = 0xFFFF;
    config.rom_first = 0x10000;
    config.tick_base = 2000;
    config.tick_jitter = 20000;
    config.tick_seed = seed;
    DifferentialPlan plan;
    plan.seed = seed;
    plan.max_cycles = 200'000'000;
    plan.max_slice = 20000;
    plan.start_pc = 0x0400;
    plan.stop_pc = success;
    const DifferentialRun run = run_differential<T, I>(image, config, plan);
    EXPECT_TRUE(run.equal);
    // The PC is printed in decimal: success at 0x3469 would read 13417.
    EXPECT_TRUE(run.stopped_at) << "did not reach the success address, PC " << I::core_.cpu.PC;
    EXPECT_GT(run.ticks, 100u);
}

// Of the two skip messages, one is for builds that leave this translation out on purpose, the
// other for a missing program image.
TEST(FirstGenerationPrograms, Nmos6502MatchesInterpreterToSuccessUnderNmis) {
#if T65_HAVE_FX6502FG
    run_functional_under_nmi<Fx6502FgTranslated, Fx6502FgInterpreted>(
        "6502_functional_test.bin", tests::fx6502fg::fx6502fg_handler_table,
        &tests::fx6502fg::fx6502fg_untranslated_stub, 0x3469, 21);
#elif T65_NATIVE_ONLY_LEFT_OUT
    GTEST_SKIP() << "the NMOS test program's first-generation form is translated in the native build only";
#else
    GTEST_SKIP() << "6502_functional_test.bin not found under " << BRISEL_TESTDATA_DIR;
#endif
}

// The same run for the 65C02 program, with its own success address and seed.
TEST(FirstGenerationPrograms, Cmos65C02MatchesInterpreterToSuccessUnderNmis) {
#if T65_HAVE_FX65C02FG
    run_functional_under_nmi<Fx65c02FgTranslated, Fx65c02FgInterpreted>(
        "65C02_extended_opcodes_test.bin", tests::fx65c02fg::fx65c02fg_handler_table,
        &tests::fx65c02fg::fx65c02fg_untranslated_stub, 0x24F1, 22);
#elif T65_NATIVE_ONLY_LEFT_OUT
    GTEST_SKIP() << "the 65C02 test program's first-generation form is translated in the native build only";
#else
    GTEST_SKIP() << "65C02_extended_opcodes_test.bin not found under " << BRISEL_TESTDATA_DIR;
#endif
}

}  // namespace
}  // namespace translate65::harness
