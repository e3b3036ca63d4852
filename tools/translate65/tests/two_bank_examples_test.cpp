// The worked examples of the two-bank translation, reproduced at their own addresses in a
// program of two ROM banks: handlers called one at a time with a chosen handler state (entry
// bounds, path costs, side exits, leaving points, the node hook, the bank latch), then the
// whole image run interpreted and translated side by side on a tick grid, with the bank
// switched from RAM code and from translated code of both banks.
#include <gtest/gtest.h>

#include "tools/translate65/tests/differential.h"
#include "tools/translate65/tests/handler_fixture.h"

#if T65_HAVE_TWO_BANKS
#include <fstream>
#include <iterator>

#include "tb_translation.h"
namespace {
struct TbT {};
struct TbI {};
}  // namespace
using Tb = translate65::harness::HarnessUnit<TbT, false, 2>;
using TbInterpreted = translate65::harness::HarnessUnit<TbI, false, 2>;
T65_HARNESS_GLUE(translate65::tests::two_banks, tb, Tb)

namespace translate65::harness {
namespace {

namespace tb = translate65::tests::two_banks;
using Fn = Tb::Fn;

constexpr uint16_t kLatch = 0x6600;
constexpr uint16_t kHookPc = 0x8A45;

// The memory map and devices of the program: RAM to 0x1FFF, the bank latch on the bus side,
// the IRQ on a grid of rate ticks per second of a 5 MHz clock.
MachineConfig two_bank_config(double rate) {
    MachineConfig config;
    config.ram_last = 0x1FFF;
    config.rom_first = 0x8000;
    config.bank_latch = kLatch;
    config.tick_clock = 5000000.0;
    config.tick_rate = rate;
    return config;
}

bool read_image(std::vector<uint8_t>& image) {
    std::ifstream in(std::string(T65_PROGRAMS_DIR) + "/two_bank_examples.bin", std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return image.size() == 0x10000;
}

class TwoBankExamples : public HandlerFixture<Tb> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(read_image(image_));
        Tb::bind_table(tb::tb_handler_table, &tb::tb_untranslated_stub, tb::tb_handler_table_b1);
        Tb::power_on(image_, two_bank_config(183.0));
        Tb::Runtime::copy_table_once();
        Tb::hook_pc_ = kHookPc;
        Tb::hook_on_ = true;
        reset_state();
    }
    // Runs handler after handler from entry until one dispatches to pc (the exit-PC slot
    // holds it); the entry it continues at.
    Fn run_to_dispatch(Fn entry, uint16_t pc) {
        Tb::block_.exit_pc = 0;
        Fn next = entry;
        for (int i = 0; i < 40 && next != nullptr; ++i) {
            next = next(state_).next;
            if (Tb::block_.exit_pc == pc) return next;
        }
        ADD_FAILURE() << "no dispatch to " << pc;
        return nullptr;
    }

    std::vector<uint8_t> image_;
};

TEST_F(TwoBankExamples, Loop83C9EntersAboveItsBoundOf30AndTestsItOncePerTurn) {
    struct Case {
        const char* name;
        int64_t budget;
        int64_t left;  // budget when the loop head's step handler takes over
        uint8_t x;     // X then
    };
    // A turn costs 18 (from 0x17 the masked X runs 0x16, 0x15, 0x14, 0x13).
    const Case cases[] = {
        {"at the bound: the step handler at once", 30, 30, 0x17},
        {"one above: one turn", 31, 13, 0x16},
        {"four turns, then the bound is reached inside the loop", 100, 28, 0x13},
    };
    for (const Case& c : cases) {
        SetUp();
        state_.x = 0x17;
        state_.budget = c.budget;
        EXPECT_EQ(tb::tb_pc_83c9(state_).next, &tb::tb_cold_83c9) << c.name;
        EXPECT_EQ(state_.budget, c.left) << c.name;
        EXPECT_EQ(state_.x, c.x) << c.name;
    }
}

TEST_F(TwoBankExamples, Loop83C9SideExitsWithAndWithoutAPageCrossing) {
    // X above 0x7F makes the LDA cross into page 3 (one cycle more) and leaves the loop
    // through the BPL after one turn, so a 19-cycle turn shows in the side exits' costs.
    struct Case {
        const char* name;
        uint8_t x;
        uint8_t found;  // the byte at $0280 + x
        Fn next;
        int64_t cost;
    };
    const Case cases[] = {
        {"a byte found: BEQ not taken", 0x17, 5, &tb::tb_pc_83ce, 6},
        {"a byte found across the page", 0x90, 5, &tb::tb_pc_83ce, 7},
        {"X below 0 after a turn: BPL not taken", 0x00, 0, &tb::tb_pc_83f4, 17},
        {"one turn across the page, then BPL not taken", 0x90, 0, &tb::tb_pc_83f4, 18},
    };
    for (const Case& c : cases) {
        SetUp();
        state_.x = c.x;
        mem()[0x0280 + c.x] = c.found;
        state_.budget = 100;
        EXPECT_EQ(tb::tb_pc_83c9(state_).next, c.next) << c.name;
        EXPECT_EQ(state_.budget, 100 - c.cost) << c.name;
    }
}

TEST_F(TwoBankExamples, TraceED1APredictsItsReturnAndLeavesAfterAPlpThatUnmasks) {
    state_.budget = 30;
    EXPECT_EQ(tb::tb_pc_ed1a(state_).next, &tb::tb_cold_ed1a) << "the bound is 30";
    struct Case {
        const char* name;
        uint8_t pulled_p;
        uint64_t pending;
        bool exits;  // at 0xED1E through the exit stub, 16 cycles; else the RTS, 22
    };
    const Case cases[] = {
        {"I clear, nothing pending", 0x30, 0, false},
        {"I clear, an IRQ pending", 0x30, 1, true},
        {"I set, an IRQ pending", 0x34, 1, false},
    };
    for (const Case& c : cases) {
        SetUp();
        push_return(0x8123);  // the caller's caller
        push(c.pulled_p);     // the caller's PHP
        Tb::block_.irq_pending = c.pending;
        state_.budget = 100;
        const cpu65::HandlerTransfer<Tb::Block> t = tb::tb_pc_ed1a(state_);
        EXPECT_EQ(Tb::block_.flag_slot & 0x04, c.pulled_p & 0x04u) << c.name;
        if (c.exits) {
            EXPECT_EQ(t.next, &tb::tb_exit_stub) << c.name;
            EXPECT_EQ(Tb::block_.exit_pc, 0xED1Eu) << c.name;
            EXPECT_EQ(state_.budget, 100 - 16) << c.name;
        } else {
            EXPECT_EQ(Tb::block_.exit_pc, 0x8124u) << c.name;
            EXPECT_EQ(t.next, Tb::block_.table_copy[0x8124]) << c.name;
            EXPECT_EQ(state_.budget, 100 - 22) << c.name;
            EXPECT_EQ(state_.s, 0xFFu) << c.name;
        }
    }
}

TEST_F(TwoBankExamples, CalleeThatReplacesItsReturnAddressDispatches) {
    push_return(0x8300);
    state_.budget = 100;
    const Fn next = run_to_dispatch(&tb::tb_pc_8780, 0x8785);
    EXPECT_EQ(next, Tb::block_.table_copy[0x8785]);
    EXPECT_EQ(state_.budget, 100 - 30) << "JSR, PLA, PLA, LDA, PHA, LDA, PHA, RTS";
    EXPECT_EQ(mem()[0x31], 0) << "the INC after the JSR is skipped";
}

TEST_F(TwoBankExamples, IrqRoutineFBF3TestsItsRamCallForAnRts) {
    state_.budget = 35;
    EXPECT_EQ(tb::tb_pc_fbf3(state_).next, &tb::tb_cold_fbf3) << "the bound is 35";
    struct Case {
        const char* name;
        uint8_t at_vector;
    };
    for (const Case c :
         {Case{"RTS: the pair, then PLA and RTI", 0x60}, Case{"JMP: hand-over at the vector", 0x4C}}) {
        SetUp();
        push_return(0x8456);  // the interrupt's frame: PC, then P
        push(0x30);
        mem()[0x1F8D] = c.at_vector;
        state_.a = 0x42;
        state_.budget = 100;
        const cpu65::HandlerTransfer<Tb::Block> t = tb::tb_pc_fbf3(state_);
        if (c.at_vector == 0x60) {
            EXPECT_EQ(t.next, &tb::tb_exit_stub) << c.name << ": an RTI leaves, nothing pending";
            EXPECT_EQ(Tb::block_.exit_pc, 0x8456u) << c.name;
            EXPECT_EQ(state_.budget, 100 - 25) << c.name;
            EXPECT_EQ(state_.s, 0xFFu) << c.name;
            EXPECT_EQ(state_.a, 0x42u) << c.name;
        } else {
            EXPECT_EQ(t.next, &tb::tb_untranslated_stub) << c.name;
            EXPECT_EQ(Tb::block_.exit_pc, 0x1F8Du) << c.name;
            EXPECT_EQ(state_.budget, 100 - 9) << c.name;
            EXPECT_EQ(mem()[0x01FB], 0xFB) << c.name << ": the return address 0xFBF6 pushed";
            EXPECT_EQ(mem()[0x01FA], 0xF6) << c.name;
        }
    }
}

TEST_F(TwoBankExamples, NodeHookCountsOnceInBankZeroAndNeverInBankOne) {
    struct Case {
        const char* name;
        int bank;
        Fn entry;
        uint64_t nodes;
    };
    const Case cases[] = {
        {"the block of 0x8A45", 0, &tb::tb_pc_8a45, 1},
        {"its step handler", 0, &tb::tb_cold_8a45, 1},
        {"a trace through it from the BRA at 0x8A32", 0, &tb::tb_pc_8a32, 1},
        {"bank 1's instruction at 0x8A45", 1, &tb::tb_b1_pc_8a45, 0},
        {"bank 1's call of it", 1, &tb::tb_b1_pc_8150, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.bank != 0) Tb::select_bank(c.bank);
        push_return(0x8300);
        state_.budget = 100;
        const uint64_t nodes = Tb::run_.node_counter;
        run_to_dispatch(c.entry, 0x8301);
        EXPECT_EQ(Tb::run_.node_counter, nodes + c.nodes) << c.name;
        EXPECT_EQ(mem()[0x8F], 1) << c.name << ": the instruction ran once";
    }
}

TEST_F(TwoBankExamples, JumpIndirectInBankOneLooksUpBankOnesTable) {
    struct Case {
        uint8_t checksum;
        uint16_t target;
        Fn handler;
    };
    const Case cases[] = {{0, 0x8110, &tb::tb_b1_pc_8110},
                          {1, 0x8120, &tb::tb_b1_pc_8120},
                          {2, 0x8130, &tb::tb_b1_pc_8130},
                          {3, 0x8150, &tb::tb_b1_pc_8150}};
    for (const Case& c : cases) {
        SetUp();
        Tb::select_bank(1);
        Tb::block_.exit_request = 0;
        mem()[0x2A] = c.checksum;
        push_return(0x1F08);
        state_.budget = 100;
        const cpu65::HandlerTransfer<Tb::Block> t = tb::tb_b1_pc_8100(state_);
        EXPECT_EQ(Tb::block_.exit_pc, c.target);
        EXPECT_EQ(t.next, c.handler) << c.target;
        EXPECT_EQ(state_.budget, 100 - (3 + 2 + 2 + 2 + 6)) << c.target;
        EXPECT_EQ(Tb::block_.table_copy[c.target], &tb::tb_untranslated_stub)
            << c.target << ": bank 0 has no handler there";
    }
}

TEST_F(TwoBankExamples, LatchWriteThatSwitchesTheBankLeavesAtTheNextInstruction) {
    state_.budget = 100;
    EXPECT_EQ(tb::tb_pc_8700(state_).next, &tb::tb_exit_stub);
    EXPECT_EQ(Tb::block_.exit_pc, 0x8705u);
    EXPECT_EQ(state_.budget, 100 - 6);
    EXPECT_EQ(Tb::bank_, 1);
    EXPECT_EQ(Tb::block_.exit_request, 0u) << "cleared when the block leaves for it";
    EXPECT_EQ(mem()[0x8705], 0xA9) << "bank 1's bytes in the window";
    // The run loop's lookup finds bank 1's handler, which switches back the same way.
    const Fn bank1 = Tb::Runtime::copy_entry(Tb::block_, 0x8705);
    ASSERT_EQ(bank1, &tb::tb_b1_pc_8705);
    EXPECT_EQ(bank1(state_).next, &tb::tb_exit_stub);
    EXPECT_EQ(Tb::block_.exit_pc, 0x870Au);
    EXPECT_EQ(state_.budget, 100 - 12);
    EXPECT_EQ(Tb::bank_, 0);
    EXPECT_EQ(Tb::Runtime::copy_entry(Tb::block_, 0x870A), &tb::tb_pc_870a);
}

TEST_F(TwoBankExamples, LatchWritesThatKeepTheBankGoOn) {
    push_return(0x8300);
    state_.budget = 100;
    const cpu65::HandlerTransfer<Tb::Block> t = tb::tb_pc_8720(state_);
    EXPECT_EQ(Tb::block_.exit_pc, 0x8301u) << "on to the RTS";
    EXPECT_EQ(t.next, Tb::block_.table_copy[0x8301]);
    EXPECT_EQ(state_.budget, 100 - 23);
    EXPECT_EQ(Tb::bank_, 0);
    EXPECT_EQ(Tb::bank_switches_, 0u);
    EXPECT_EQ(mem()[0x33], 1);
    const std::vector<IoAccess> expected = {{'W', kLatch, 0x04}, {'W', kLatch, 0x00}};
    EXPECT_EQ(Tb::io_, expected);
}

struct GridCase {
    const char* name;
    double rate;  // ticks per second of the 5 MHz clock
    uint64_t max_slice;
    uint64_t seed;
};

class TwoBankDifferential : public ::testing::TestWithParam<GridCase> {};

TEST_P(TwoBankDifferential, WholeImageMatchesTheInterpreterAtEveryReturn) {
    const GridCase& c = GetParam();
    std::vector<uint8_t> image;
    ASSERT_TRUE(read_image(image));
    Tb::bind_table(tb::tb_handler_table, &tb::tb_untranslated_stub, tb::tb_handler_table_b1);
    TbInterpreted::bind_table(nullptr, nullptr);
    Tb::hook_pc_ = TbInterpreted::hook_pc_ = kHookPc;
    Tb::hook_on_ = TbInterpreted::hook_on_ = true;
    DifferentialPlan plan;
    plan.seed = c.seed;
    plan.max_cycles = 3'000'000;
    plan.max_slice = c.max_slice;
    const DifferentialRun run = run_differential<Tb, TbInterpreted>(image, two_bank_config(c.rate), plan);
    ASSERT_TRUE(run.equal);
    const uint8_t* m = TbInterpreted::block_.memory;
    const uint64_t rounds = m[0x20] | m[0x21] << 8;
    EXPECT_GT(rounds, 1000u);
    EXPECT_LE(rounds - run.nodes, 1u) << "one node a round, none for bank 1's pass at the hook PC";
    EXPECT_GE(run.bank_switches, 4 * (rounds - 1)) << "four switches a round";
    EXPECT_EQ(m[0x1F8D], 0x4C) << "the IRQ vector was patched";
    EXPECT_GT(run.ticks, 3'000'000 * c.rate / 5e6 - 2);
    EXPECT_LT(run.translated_interpreted * 3, TbInterpreted::run_.passage_counter)
        << "the translated unit should interpret little beyond the RAM code";
    // On the dense grid some ticks fall while bank 1 runs: its vector leads to its own
    // routine, which counts them.
    if (c.rate > 1000) {
        EXPECT_GT(m[0x2B] | m[0x2C] << 8, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, TwoBankDifferential,
                         ::testing::Values(GridCase{"Real183Hz", 183.0, 3000, 1},
                                           GridCase{"Dense", 2928.0, 800, 2},
                                           GridCase{"DenseLongSlices", 2928.0, 40000, 3}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace translate65::harness
#endif
