// The worked examples of the Victoria's translation, reproduced by small programs at their
// own addresses: handlers called one at a time with a chosen handler state, then the whole
// image run interpreted and translated side by side under interrupts.
#include <gtest/gtest.h>

#include "tools/translate65/tests/differential.h"
#include "tools/translate65/tests/handler_fixture.h"
#include "tools/translate65/tests/image_file.h"

#if T65_HAVE_EXAMPLES
#include "vic_translation.h"
namespace {
struct ExT {};
struct ExI {};
}  // namespace
using Ex = translate65::harness::HarnessUnit<ExT>;
using ExInterpreted = translate65::harness::HarnessUnit<ExI>;
T65_HARNESS_GLUE(translate65::tests::examples, vic, Ex)

namespace translate65::harness {
namespace {

namespace ex = translate65::tests::examples;

class WorkedExamples : public HandlerFixture<Ex> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(read_rom(std::string(T65_PROGRAMS_DIR) + "/examples.bin", 0x8000, image_));
        Ex::bind_table(ex::vic_handler_table, &ex::vic_untranslated_stub);
        Ex::power_on(image_, MachineConfig{});
        Ex::Runtime::copy_table_once();
        Ex::hook_pc_ = 0xA91D;
        Ex::hook_on_ = true;
        reset_state();
    }

    std::vector<uint8_t> image_;
};

TEST_F(WorkedExamples, A848RunsOnlyAboveItsThresholdOf106) {
    state_.budget = 106;
    EXPECT_EQ(ex::vic_pc_a848(state_).next, &ex::vic_cold_a848);
    EXPECT_EQ(state_.budget, 106);
    mem()[0xCA] = 0x7F;
    state_.budget = 107;
    EXPECT_EQ(ex::vic_pc_a848(state_).next, &ex::vic_pc_a84d);
    EXPECT_EQ(state_.budget, 107 - 17);
    EXPECT_EQ(state_.a, 0x7Fu);
    EXPECT_EQ(state_.nz & 0xFF, 0u);
    EXPECT_NE(state_.carry & 0x100, 0u);
    EXPECT_EQ(mem()[0xBE], 1);  // INC $BE,X with X = 0
}

TEST_F(WorkedExamples, A848LeavesForA917WithAPageCrossingCycle) {
    struct Case {
        uint8_t x;
        int64_t cost;
    };
    for (const Case c : {Case{0x10, 28}, Case{0xF6, 29}}) {
        SetUp();
        mem()[0xCD] = c.x;
        mem()[static_cast<uint16_t>(0x0A0A + c.x)] = 5;
        state_.budget = 500;
        EXPECT_EQ(ex::vic_pc_a848(state_).next, &ex::vic_pc_a917) << int(c.x);
        EXPECT_EQ(state_.budget, 500 - c.cost) << int(c.x);
        EXPECT_EQ(state_.a, 5u);
    }
}

TEST_F(WorkedExamples, A848CountsTheNodeAndDispatchesOnTheReturnAddress) {
    mem()[0xCD] = 0x01;  // LDA $0A0A,X reads 0: on to the hook PC
    push_return(0x1233);
    state_.budget = 500;
    const uint64_t nodes = Ex::run_.node_counter;
    const cpu65::Transfer t = ex::vic_pc_a848(state_);
    EXPECT_EQ(Ex::run_.node_counter, nodes + 1);
    EXPECT_EQ(Ex::block_.exit_pc, 0x1234u);
    EXPECT_EQ(t.next, Ex::block_.table_copy[0x1234]);
    EXPECT_EQ(t.next, &ex::vic_untranslated_stub);
    EXPECT_EQ(state_.budget, 500 - 67);
}

TEST_F(WorkedExamples, LoopAt8605RunsTheBudgetFrom100To71) {
    state_.x = 2;
    state_.a = 0x5A;
    state_.budget = 100;
    EXPECT_EQ(ex::vic_pc_8605(state_).next, &ex::vic_pc_860b);
    EXPECT_EQ(state_.budget, 71);
    EXPECT_EQ(state_.x, 0xFFu);
    EXPECT_NE(state_.nz & 0x180, 0u);
    EXPECT_EQ(mem()[0x0BFF], 0x5A);
    EXPECT_EQ(mem()[0x0BFE], 0x5A);
    EXPECT_EQ(mem()[0x0BFD], 0x5A);
}

TEST_F(WorkedExamples, BusyLoopAt812CRunsSixTurnsAndLeaves8ToTheColdTwin) {
    state_.budget = 50;
    EXPECT_EQ(ex::vic_pc_812c(state_).next, &ex::vic_cold_812c);
    EXPECT_EQ(state_.budget, 8);
    mem()[0x0FC0] = 0x80;  // bit 7 set: the loop ends at once, 6 cycles for the last turn
    state_.budget = 50;
    EXPECT_EQ(ex::vic_pc_812c(state_).next, &ex::vic_pc_8131);
    EXPECT_EQ(state_.budget, 44);
}

TEST_F(WorkedExamples, Block851DExitsAfterEachBusWriteThatRaisesTheExitRequest) {
    struct Case {
        uint16_t raising_write;  // the bus address whose write raises the exit request
        uint16_t exit_pc;
        int64_t cost;
    };
    for (const Case c : {Case{0x1002, 0x85B8, 23}, Case{0x1003, 0x85BD, 32}}) {
        SetUp();
        Ex::config_.exit_request_mask = 0xFFFF;
        Ex::config_.exit_request_match = c.raising_write;
        mem()[0x0FC1] = 0x40;  // the two stores land on 0x1002 and 0x1003
        state_.budget = 1000;
        EXPECT_EQ(ex::vic_pc_851d(state_).next, &ex::vic_exit_stub);
        EXPECT_EQ(Ex::block_.exit_pc, c.exit_pc);
        EXPECT_EQ(state_.budget, 1000 - c.cost);
        EXPECT_EQ(Ex::block_.exit_request, 0u) << "cleared when the block leaves for it";
    }
}

TEST_F(WorkedExamples, Block851DDispatchesWhenTheReturnAddressWasChanged) {
    mem()[0x0FC1] = 0x40;
    // The second store rewrites the stacked return address, as a device never would but a
    // routine that changes its return address does.
    Ex::write_hook_ = [](uint16_t address, uint8_t) {
        if (address == 0x1003) Ex::block_.memory[0x01FE] = 0x40;
    };
    state_.budget = 1000;
    const cpu65::Transfer t = ex::vic_pc_851d(state_);
    Ex::write_hook_ = nullptr;
    EXPECT_EQ(Ex::block_.exit_pc, 0x8541u);
    EXPECT_EQ(t.next, Ex::block_.table_copy[0x8541]);
    EXPECT_EQ(state_.budget, 1000 - 44);
}

TEST_F(WorkedExamples, WholeImageMatchesTheInterpreterUnderInterrupts) {
    ExInterpreted::bind_table(nullptr, nullptr);
    ExInterpreted::hook_pc_ = 0xA91D;
    ExInterpreted::hook_on_ = true;
    MachineConfig config;
    config.tick_base = 800;
    config.tick_jitter = 3000;
    DifferentialPlan plan;
    plan.max_cycles = 2'000'000;
    plan.max_slice = 2000;
    const DifferentialRun run = run_differential<Ex, ExInterpreted>(image_, config, plan);
    EXPECT_TRUE(run.equal);
    EXPECT_GT(run.nodes, 100u);
}

}  // namespace
}  // namespace translate65::harness
#endif
