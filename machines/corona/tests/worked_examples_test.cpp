// The worked examples of the Corona's translation, at their own addresses in the stand-in
// firmware translated with the Corona's description: handlers called one at a time with a
// chosen handler state, their entry bounds, path costs, side exits and leaving points.
#include <gtest/gtest.h>

#include "cor_translation.h"
#include "machines/corona/machine.h"
#include "machines/corona/run_loop.h"
#include "machines/corona/tests/cor_session.h"
#include "machines/corona/tests/standin_tables.h"
#include "machines/corona/translation_glue.h"

namespace brisel::corona::test {
namespace {

namespace sx = brisel::corona::standin;

class CoronaWorkedExamples : public ::testing::Test {
  protected:
    void SetUp() override {
        use_standin_tables(true);
        cor_hardware_reset(kStandIn0);
        CorMachine& m = cor_machine();
        m.block.flag_slot = 0x34;
        state_ = CorState{};
        // Handlers reach memory through this pointer, so bytes written with mem() or push() are
        // the ones they read.
        state_.block = &m.block;
        state_.s = 0xFF;
        state_.nz = 1;
    }
    void TearDown() override { use_standin_tables(false); }
    uint8_t* mem() { return cor_machine().block.memory; }
    void push(uint8_t v) {
        mem()[0x100 | state_.s] = v;
        state_.s = (state_.s - 1) & 0xFF;
    }
    // The high byte goes first, as JSR pushes it. RTS adds one to what it pulls and RTI does not:
    // 0x8123 returns to 0x8124, while 0x8456 in an interrupt frame resumes at 0x8456.
    void push_return(uint16_t ret) {
        push(static_cast<uint8_t>(ret >> 8));
        push(static_cast<uint8_t>(ret));
    }
    CorState state_{};
};

// The budget must be strictly above the bound: at 30 the entry passes to the step handler with
// nothing spent, at 31 one turn runs and leaves 31 - 18 = 13.
TEST_F(CoronaWorkedExamples, Loop83C9RunsAboveItsBoundOf30) {
    state_.x = 0x17;
    state_.budget = 30;
    EXPECT_EQ(sx::cor_pc_83c9(state_).next, &sx::cor_cold_83c9);
    EXPECT_EQ(state_.budget, 30);
    // One turn of 18 cycles, then the budget is at the bound: the loop head's step handler.
    state_.budget = 31;
    EXPECT_EQ(sx::cor_pc_83c9(state_).next, &sx::cor_cold_83c9);
    EXPECT_EQ(state_.budget, 13);
    EXPECT_EQ(state_.x, 0x16u);
}

TEST_F(CoronaWorkedExamples, Loop83C9SideExits) {
    struct Case {
        const char* name;
        uint8_t x;
        uint8_t found;  // the byte at $0280 + x
        CorHandler next;
        int64_t cost;
    };
    // The second cost is the full turn of 18 less one, since a 6502 branch not taken costs a cycle
    // less than a taken one.
    const Case cases[] = {
        {"a byte found: BEQ not taken", 0x17, 5, &sx::cor_pc_83ce, 6},
        {"X below 0: BPL not taken", 0x00, 0, &sx::cor_pc_83f4, 17},
    };
    for (const Case& c : cases) {
        SetUp();
        state_.x = c.x;
        mem()[0x0280 + c.x] = c.found;
        state_.budget = 100;
        EXPECT_EQ(sx::cor_pc_83c9(state_).next, c.next) << c.name;
        EXPECT_EQ(state_.budget, 100 - c.cost) << c.name;
    }
}

TEST_F(CoronaWorkedExamples, TraceED1APredictsItsReturnAndLeavesAfterAPlpThatUnmasks) {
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
        state_.budget = 30;
        EXPECT_EQ(sx::cor_pc_ed1a(state_).next, &sx::cor_cold_ed1a) << "the bound is 30";
        // PLP pulls the byte pushed last, so the return address must go on the stack before P. The
        // three pushes take S to 0xFC, and PLP with RTS brings it back to 0xFF.
        push_return(0x8123);  // the caller's caller
        push(c.pulled_p);     // the caller's PHP
        cor_machine().block.irq_pending = c.pending;
        state_.budget = 100;
        const CorTransfer t = sx::cor_pc_ed1a(state_);
        if (c.exits) {
            EXPECT_EQ(t.next, &sx::cor_exit_stub) << c.name;
            EXPECT_EQ(cor_machine().block.exit_pc, 0xED1Eu) << c.name;
            EXPECT_EQ(state_.budget, 100 - 16) << c.name;
        } else {
            EXPECT_EQ(cor_machine().block.exit_pc, 0x8124u) << c.name;
            EXPECT_EQ(t.next, cor_machine().block.table_copy[0x8124]) << c.name;
            EXPECT_EQ(state_.budget, 100 - 22) << c.name;
            EXPECT_EQ(state_.s, 0xFFu) << c.name;
        }
    }
}

TEST_F(CoronaWorkedExamples, IrqRoutineFBF3TestsItsRamCallForAnRts) {
    state_.budget = 35;
    EXPECT_EQ(sx::cor_pc_fbf3(state_).next, &sx::cor_cold_fbf3) << "the bound is 35";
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
        const CorTransfer t = sx::cor_pc_fbf3(state_);
        // Saving A and the JSR cost 3 + 6 = 9 cycles. With an RTS at the vector, RTS, PLA and RTI
        // add 6 + 4 + 6, giving 25.
        if (c.at_vector == 0x60) {
            EXPECT_EQ(t.next, &sx::cor_exit_stub) << c.name;
            EXPECT_EQ(cor_machine().block.exit_pc, 0x8456u) << c.name;
            EXPECT_EQ(state_.budget, 100 - 25) << c.name;
            EXPECT_EQ(state_.s, 0xFFu) << c.name;
            EXPECT_EQ(state_.a, 0x42u) << c.name;
        } else {
            EXPECT_EQ(t.next, &sx::cor_untranslated_stub) << c.name;
            EXPECT_EQ(cor_machine().block.exit_pc, 0x1F8Du) << c.name;
            EXPECT_EQ(state_.budget, 100 - 9) << c.name;
            // The frame leaves S at 0xFC and the saved A takes 0x01FC, so the return address lands
            // just below it. JSR pushes the address of its own last byte.
            EXPECT_EQ(mem()[0x01FB], 0xFB) << c.name << ": the return address 0xFBF6 pushed";
            EXPECT_EQ(mem()[0x01FA], 0xF6) << c.name;
        }
    }
}

TEST_F(CoronaWorkedExamples, NodeHookCountsOnceByItsBlockOrThroughTheBra) {
    struct Case {
        const char* name;
        CorHandler entry;
        int64_t budget;
    };
    const Case cases[] = {
        {"the block of 0x8A45", &sx::cor_pc_8a45, 100},
        {"its step handler", &sx::cor_cold_8a45, 100},
        {"a trace through it from the BRA at 0x8A32", &sx::cor_pc_8a32, 100},
    };
    for (const Case& c : cases) {
        SetUp();
        push_return(0x8300);
        state_.budget = c.budget;
        const uint64_t nodes = cor_machine().node_counter;
        // The pushed 0x8300 makes RTS set exit_pc to 0x8301, which ends the loop; the cap of 20
        // handlers keeps a chain that misses it from running forever.
        CorHandler next = c.entry(state_).next;
        // A step handler goes on at the next PC's entry: follow until the RTS dispatches.
        for (int i = 0; i < 20 && cor_machine().block.exit_pc != 0x8301; ++i) next = next(state_).next;
        EXPECT_EQ(cor_machine().node_counter, nodes + 1) << c.name;
    }
}

TEST_F(CoronaWorkedExamples, JumpIndirectInBankOneLooksUpBankOnesTable) {
    cor_select_bank(1);
    cor_machine().block.exit_request = 0;
    mem()[0x2A] = 1;  // the checksum: step 1, at 0x8120
    push_return(0x1F05);
    state_.budget = 100;
    const CorTransfer t = sx::cor_b1_pc_8100(state_);
    EXPECT_EQ(cor_machine().block.exit_pc, 0x8120u);
    // The handler must come from bank 1's table: bank 0's entry for the same address differs, as
    // the last check confirms.
    EXPECT_EQ(t.next, &sx::cor_b1_pc_8120);
    EXPECT_NE(cor_machine().block.table_copy[0x8120], &sx::cor_b1_pc_8120) << "bank 0 has no handler there";
}

}  // namespace
}  // namespace brisel::corona::test
