// The handler-table run-time through a test machine: the stubs' choices, packing of the
// cycle count, the one table copy, the equivalence of translated and interpreted runs, and
// a long handler chain that must not grow the host stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu65/handler_runtime.h"
#include "cpu65/tests/runtime_test_unit.h"
#include "cpu65/tests/translated_program.h"

namespace cpu65::test {
namespace {

// Differential check: the same program on a unit with translated handlers and on a unit
// whose table holds only the untranslated-PC stub gives the same state at every return
// of run until.
struct TranslatedTag {};
struct InterpretedTag {};
using Translated = TestUnit<TranslatedTag>;
using Interpreted = TestUnit<InterpretedTag>;

TEST(HandlerRuntime, TranslatedRunMatchesInterpretedRunAtEveryReturn) {
    const std::vector<uint8_t> image = translated_program_image();
    TranslatedProgram<Translated>::install();
    Interpreted::clear_table();
    Translated::power_on(image, 1000);
    Interpreted::power_on(image, 1000);
    Translated::hook_pc_ = Interpreted::hook_pc_ = kProgramHookPc;

    // Targets that fall inside instructions, on NMI times, and far apart.
    const uint64_t steps[] = {1, 1, 2, 3, 5, 7, 13, 100, 333, 992, 1000, 1001, 4096, 12345, 77777, 250000};
    uint64_t target = 8;
    for (int round = 0; round < 3; ++round) {
        for (uint64_t step : steps) {
            target += step;
            Translated::Runtime::cpu65_run_until(target);
            Interpreted::Runtime::cpu65_run_until(target);
            const Cpu65Block& t = Translated::cpu();
            const Cpu65Block& i = Interpreted::cpu();
            SCOPED_TRACE(testing::Message() << "target " << target);
            ASSERT_EQ(t.cycles, i.cycles);
            ASSERT_GE(t.cycles, target);
            ASSERT_EQ(t.PC, i.PC);
            ASSERT_EQ(t.A, i.A);
            ASSERT_EQ(t.X, i.X);
            ASSERT_EQ(t.Y, i.Y);
            ASSERT_EQ(t.S, i.S);
            ASSERT_EQ(t.P, i.P);
            ASSERT_EQ(Translated::nodes_, Interpreted::nodes_);
            ASSERT_EQ(0, std::memcmp(Translated::block_.memory, Interpreted::block_.memory, kAddressSpace));
            ASSERT_EQ(Translated::io_writes_, Interpreted::io_writes_);
        }
    }
    // The run did pass through the translated code, the NMI routine and the I/O store.
    EXPECT_GT(Translated::nodes_, 100u);
    EXPECT_GT(Translated::block_.memory[0x20], 0);
    EXPECT_GT(Translated::io_writes_.size(), 100u);
    EXPECT_GT(Translated::first_step_calls_, 0u);
    EXPECT_LT(Translated::interpreted_ * 4, Interpreted::interpreted_);
}

// A chain of millions of handler transfers without a return to the run loop keeps every
// handler on the same host frame.
struct ChainTag {};
using Chain = TestUnit<ChainTag>;
void* g_lowest_frame = nullptr;
void* g_highest_frame = nullptr;
uint64_t g_probes = 0;
void probe_frame(void* frame) {
    if (g_lowest_frame == nullptr || frame < g_lowest_frame) g_lowest_frame = frame;
    if (frame > g_highest_frame) g_highest_frame = frame;
    ++g_probes;
}

TEST(HandlerRuntime, LongHandlerChainDoesNotGrowTheHostStack) {
    TranslatedProgram<Chain>::install();
    Chain::power_on(translated_program_image(), 0);  // no NMI: one deadline, the target
    Chain::frame_probe_ = probe_frame;
    const uint64_t target = 30'000'000;
    const uint64_t run_loop_calls_before = Chain::run_loop_calls_;
    Chain::Runtime::cpu65_run_until(target);
    EXPECT_GE(Chain::cpu().cycles, target);
    EXPECT_LT(Chain::cpu().cycles, target + 7);
    EXPECT_GT(g_probes, 5'000'000u);  // that many INX handlers ran, each a separate transfer
    const auto spread = static_cast<char*>(g_highest_frame) - static_cast<char*>(g_lowest_frame);
    EXPECT_EQ(spread, 0) << "the handler chain moved the host stack by " << spread << " bytes";
    // The chain returns to the run loop only for the interpreted RTS (once per outer turn).
    EXPECT_LT(Chain::run_loop_calls_ - run_loop_calls_before, g_probes / 100);
}

// Direct calls of the stubs.
struct StubTag {};
using Stub = TestUnit<StubTag>;

class StubEntry : public testing::Test {
  protected:
    void SetUp() override {
        Stub::clear_table();
        Stub::Runtime::copy_table_once();
        std::vector<uint8_t> image(0x10000, 0xEA);  // NOP everywhere
        Stub::power_on(image, 0);
        Stub::run_loop_calls_ = Stub::first_step_calls_ = 0;
        Stub::globals_.deadline = 1000;
        Stub::globals_.target = 0;  // the run loop returns 0 at once
        state_.block = &Stub::block_;
        state_.a = 0x11;
        state_.x = 0x22;
        state_.y = 0x33;
        state_.s = 0xF0;
        state_.nz = 0x180;
        state_.carry = 0x100;
        Stub::block_.v_slot = 0x80;
        Stub::block_.flag_slot = 0x34;
        Stub::block_.exit_pc = 0x1234;
    }
    HandlerState state_{};
};

TEST_F(StubEntry, UntranslatedStubWithoutBudgetCallsTheRunLoop) {
    state_.budget = 0;
    const Transfer next = Stub::Runtime::cpu65_untranslated_stub(state_);
    EXPECT_EQ(next.next, nullptr);
    EXPECT_EQ(Stub::first_step_calls_, 0u);
    EXPECT_EQ(Stub::run_loop_calls_, 1u);
    EXPECT_EQ(Stub::cpu().cycles, 1000u);
    EXPECT_EQ(Stub::cpu().PC, 0x1234);
}

TEST_F(StubEntry, UntranslatedStubWithBudgetTakesOneInterpretedStep) {
    state_.budget = 1;
    Stub::Runtime::cpu65_untranslated_stub(state_);
    EXPECT_EQ(Stub::first_step_calls_, 1u);
    EXPECT_EQ(Stub::run_loop_calls_, 1u);  // from the first step
    EXPECT_EQ(Stub::cpu().PC, 0x1235);     // the NOP at 0x1234 ran
    EXPECT_EQ(Stub::cpu().cycles, 999u + 2u);
}

TEST_F(StubEntry, ExitStubWithBudgetLeftStillCallsTheRunLoop) {
    state_.budget = 50;
    Stub::Runtime::cpu65_exit_stub(state_);
    EXPECT_EQ(Stub::first_step_calls_, 0u);
    EXPECT_EQ(Stub::run_loop_calls_, 1u);
    EXPECT_EQ(Stub::cpu().cycles, 950u);
}

TEST_F(StubEntry, NegativeBudgetPacksACycleCountPastTheDeadline) {
    state_.budget = -5;
    Stub::Runtime::cpu65_exit_stub(state_);
    EXPECT_EQ(Stub::cpu().cycles, 1005u);
}

TEST_F(StubEntry, StubPacksTheWholeHandlerState) {
    state_.budget = 0;
    Stub::Runtime::cpu65_exit_stub(state_);
    const Cpu65Block& c = Stub::cpu();
    EXPECT_EQ(c.A, 0x11);
    EXPECT_EQ(c.X, 0x22);
    EXPECT_EQ(c.Y, 0x33);
    EXPECT_EQ(c.S, 0xF0);
    EXPECT_EQ(c.P, 0xF5);  // N V 1 1 0 I 0 C: nz 0x180 gives N and not Z
}

TEST_F(StubEntry, StubResumesAtTheTableCopyEntryWithTheStateUnpacked) {
    Stub::globals_.target = 5000;  // the run loop goes on; PC 0x1234 is a handler
    Stub::table_[0x1234] = Stub::block_.table_copy[0x1234] = TranslatedProgram<Stub>::h800e;
    state_.budget = 0;
    const Transfer next = Stub::Runtime::cpu65_exit_stub(state_);
    EXPECT_EQ(next.next, &TranslatedProgram<Stub>::h800e);
    EXPECT_EQ(state_.budget, 5000 - 1000);
    EXPECT_EQ(state_.nz, 0x101u);  // P 0xF5 unpacked: N set, Z clear
    Stub::table_[0x1234] = Stub::block_.table_copy[0x1234] = &Stub::Runtime::cpu65_untranslated_stub;
}

// The first run until of the process makes the table copy even when it runs nothing.
struct FirstRunTag {};
using FirstRun = TestUnit<FirstRunTag>;

TEST(HandlerRuntime, FirstRunUntilMakesTheTableCopyAndRunsNothingAtOrBelowTheCycleCount) {
    FirstRun::clear_table();
    FirstRun::table_[0x4321] = TranslatedProgram<FirstRun>::h8004;
    FirstRun::power_on(std::vector<uint8_t>(0x10000, 0xEA), 0);
    FirstRun::cpu().cycles = 100;
    ASSERT_EQ(FirstRun::globals_.table_copied, 0);
    FirstRun::Runtime::cpu65_run_until(100);
    EXPECT_EQ(FirstRun::globals_.table_copied, 1);
    EXPECT_EQ(FirstRun::block_.table_copy[0x4321], &TranslatedProgram<FirstRun>::h8004);
    EXPECT_EQ(FirstRun::block_.table_copy[0x0000], &FirstRun::Runtime::cpu65_untranslated_stub);
    EXPECT_EQ(FirstRun::cpu().cycles, 100u);
    EXPECT_EQ(FirstRun::interpreted_, 0u);

    // Later changes to the static table do not reach the copy: it is made once.
    FirstRun::table_[0x4321] = &FirstRun::Runtime::cpu65_untranslated_stub;
    FirstRun::Runtime::cpu65_run_until(50);
    EXPECT_EQ(FirstRun::block_.table_copy[0x4321], &TranslatedProgram<FirstRun>::h8004);
}

}  // namespace
}  // namespace cpu65::test
