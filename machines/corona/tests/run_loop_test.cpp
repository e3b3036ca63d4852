// The Corona's run-time on small two-bank programs, interpreted: the 183 Hz tick grid, the
// IRQ held pending while I is set, the end of a run, the bank switches and their table
// offset, the node count in bank 0 only, and the restore that copies its bank again.
#include <gtest/gtest.h>

#include <cstring>

#include "machines/corona/instantane.h"
#include "machines/corona/run_loop.h"
#include "machines/corona/tests/test_image.h"

namespace brisel::corona::test {
namespace {

TEST(CoronaTicks, FallOnTheGridOfTheirNumber) {
    struct Case {
        uint64_t n;
        uint64_t due;
    };
    for (const Case c :
         {Case{1, 27322}, Case{2, 54644}, Case{3, 81967}, Case{183, 5000000}, Case{366, 10000000}})
        EXPECT_EQ(cor_tick_due(c.n), c.due) << c.n;
}

TEST(CoronaRunLoop, CountsTicksWhileIIsSetAndRunsNothingBelowTheCounter) {
    TestImage image;
    image.put(0, 0x8000, {0x78, 0x4C, 0x01, 0x80});  // SEI; JMP $8001
    CorMachine& m = power_on(image);
    EXPECT_EQ(m.core.cpu.cycles, 8u);
    EXPECT_EQ(m.next_tick, 27322u);
    cor_run_until(8);
    EXPECT_EQ(m.core.cpu.cycles, 8u) << "a target at the counter runs nothing";
    cor_run_until(27321);
    EXPECT_EQ(m.tick_count, 1u);
    cor_run_until(27330);
    EXPECT_EQ(m.tick_count, 2u);
    EXPECT_EQ(m.next_tick, 54644u);
    cor_run_until(5000010);
    EXPECT_EQ(m.tick_count, 184u);
    EXPECT_EQ(m.block.irq_pending, 1u) << "I set: the tick waits";
}

// Prologue (10 bytes at 0x8000), a loop through ticks 1 to 3 with I set (0x800A), the
// instruction that clears I (0x8014), and an idle JMP (0x8015). The IRQ routine at 0x8100
// keeps the stacked PC at $11/$12 and counts its entries at $10.
TestImage unmask_program(std::initializer_list<uint8_t> prologue, uint8_t unmask) {
    TestImage image;
    image.put(0, 0x8000, prologue);
    image.put(0, 0x800A,
              {0xA2, 0x00, 0xA0, 0x43, 0xCA, 0xD0, 0xFD, 0x88, 0xD0, 0xFA, unmask, 0x4C, 0x15, 0x80});
    image.put(0, 0x8100,
              {0xBA, 0xBD, 0x02, 0x01, 0x85, 0x11, 0xBD, 0x03, 0x01, 0x85, 0x12, 0xE6, 0x10, 0x40});
    return image;
}

TEST(CoronaRunLoop, ThreeTicksUnderIGiveOneIrqAfterTheInstructionThatClearsI) {
    struct Case {
        const char* name;
        TestImage image;
    };
    const Case cases[] = {
        {"CLI", unmask_program({0x78, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA}, 0x58)},
        {"PLP", unmask_program({0x58, 0x08, 0x78, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA}, 0x28)},
        // SEI, then the frame an interrupt would push: PC 0x8015, P with I clear.
        {"RTI", unmask_program({0x78, 0xA9, 0x80, 0x48, 0xA9, 0x15, 0x48, 0xA9, 0x00, 0x48}, 0x40)},
    };
    for (const Case& c : cases) {
        CorMachine& m = power_on(c.image);
        cor_run_until(100000);
        EXPECT_EQ(m.tick_count, 4u) << c.name << ": ticks 1 to 3 counted";
        EXPECT_EQ(m.block.memory[0x10], 1) << c.name << ": one IRQ entry";
        EXPECT_EQ(m.block.memory[0x11] | m.block.memory[0x12] << 8, 0x8015) << c.name;
        EXPECT_EQ(m.block.irq_pending, 0u) << c.name;
    }
}

TEST(CoronaRunLoop, EndsAtTheFirstBoundaryAtOrPastTheTarget) {
    TestImage image;
    // CLI; loop: INC $20; LDA ($30),Y; INY; JMP loop, interrupted every tick (RTI at 0x8100).
    image.put(0, 0x8000, {0x58, 0xE6, 0x20, 0xB1, 0x30, 0xC8, 0x4C, 0x01, 0x80});
    CorMachine& m = power_on(image);
    m.block.memory[0x31] = 0x10;
    uint64_t irq_ends = 0;
    for (uint64_t step = 1; m.core.cpu.cycles < 400000; step = step % 37 + 1) {
        const uint64_t target = m.core.cpu.cycles + step;
        const uint64_t ticks = m.tick_count;
        cor_run_until(target);
        ASSERT_GE(m.core.cpu.cycles, target);
        ASSERT_LE(m.core.cpu.cycles - target, 6u) << "at most an IRQ entry past the target";
        if (m.tick_count != ticks && m.core.cpu.PC == 0x8100) ++irq_ends;
    }
    EXPECT_GT(irq_ends, 0u) << "some runs end in the IRQ entry";
}

// RAM code at 0x0300 selects bank `bank` and jumps to 0x8A45; there each bank has
// INX; JMP $8A45.
CorMachine& run_in_bank(TestImage& image, uint8_t bank) {
    image.put(0, 0x8000, {0x78, 0x4C, 0x00, 0x03});  // SEI; JMP $0300
    for (int b = 0; b < 2; ++b) image.put(b, 0x8A45, {0xE8, 0x4C, 0x45, 0x8A});
    CorMachine& m = power_on(image);
    const uint8_t ram_code[] = {0xA9, bank, 0x8D, 0x00,
                                0x66, 0x4C, 0x45, 0x8A};  // LDA #b; STA $6600; JMP $8A45
    std::memcpy(m.block.memory + 0x0300, ram_code, sizeof ram_code);
    return m;
}

TEST(CoronaRunLoop, BankSwitchFromRamAndTheNodeCountInBankZeroOnly) {
    struct Case {
        uint8_t bank;
        uint64_t offset;
        uint8_t window_byte;  // at 0x8000
        bool counts;
    };
    for (const Case c : {Case{0, 0, 0x78, true}, Case{1, kBankOffsetOne, 0xEA, false},
                         Case{2, 0, 0xFF, false}, Case{3, kBankOffsetOne, 0xFF, false}}) {
        TestImage image;
        CorMachine& m = run_in_bank(image, c.bank);
        const uint64_t nodes = m.node_counter;
        cor_run_until(20000);
        EXPECT_EQ(m.bank, c.bank);
        EXPECT_EQ(m.block.bank_offset, c.offset) << int{c.bank};
        EXPECT_EQ(m.block.memory[0x8000], c.window_byte) << int{c.bank};
        if (c.bank < 2) {
            EXPECT_GT(m.core.cpu.X, 0) << "the loop at 0x8A45 ran from bank " << int{c.bank};
            EXPECT_EQ(m.node_counter - nodes > 0, c.counts) << int{c.bank};
        } else {
            EXPECT_EQ(m.node_counter, nodes) << "banks 2 and 3 hold no code";
        }
    }
}

TEST(CoronaInstantane, RestoreCopiesItsBankAgainAndClearsTheExitRequest) {
    TestImage image;
    image.put(1, 0x8000, {0x5A});
    CorMachine& m = run_in_bank(image, 1);
    cor_run_until(20000);
    CorInstantane saved{};
    cor_snapshot_take(&saved);
    EXPECT_EQ(saved.bank, 1);
    struct Case {
        const char* name;
        int bank_before;
    };
    for (const Case c : {Case{"another bank in the window", 0}, Case{"the same bank, its bytes spoilt", 1}}) {
        cor_select_bank(c.bank_before);
        m.block.memory[0x8000] = 0x00;
        m.io.key_rows[3] = 4;
        cor_snapshot_restore(saved);
        EXPECT_EQ(m.bank, 1) << c.name;
        EXPECT_EQ(m.block.memory[0x8000], 0x5A) << c.name;
        EXPECT_EQ(m.block.bank_offset, kBankOffsetOne) << c.name;
        EXPECT_EQ(m.block.exit_request, 0u) << c.name;
        EXPECT_EQ(m.io.key_rows[3], 0) << c.name;
        EXPECT_EQ(m.io.key_rows[8], 1) << c.name;
        EXPECT_EQ(m.core.cpu.cycles, saved.cpu.cycles) << c.name;
    }
}

}  // namespace
}  // namespace brisel::corona::test
