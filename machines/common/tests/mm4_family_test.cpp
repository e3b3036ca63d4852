// The MM IV board's bus and the periodic-NMI run loop, on a test unit with the board's
// memory map: RAM, the I/O block, and a small program in the ROM area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "cpu65/core.h"
#include "cpu65/handler_runtime.h"
#include "machines/common/board_text.h"
#include "machines/common/mm4_family_bus.h"
#include "machines/common/periodic_nmi_run_loop.h"
#include "machines/common/segment_display.h"

namespace brisel::machines {
namespace {

cpu65::MachineBlock g_block{};
Mm4IoState g_io{};

struct Binding {
    static uint8_t* memory() { return g_block.memory; }
    static Mm4IoState& io() { return g_io; }
};
using Bus = Mm4BoardBus<Binding>;

constexpr uint16_t kHook = 0x8001;
cpu65::Cpu65Core<Bus> g_core{};
cpu65::HandlerRunGlobals g_run{};
PeriodicNmiState g_nmi{};
cpu65::HandlerFn g_table[cpu65::kAddressSpace]{};

struct Unit;
using Loop = PeriodicNmiRunLoop<kHook, Unit>;
struct Unit {
    using Block = cpu65::MachineBlock;
    static constexpr bool kFirstHandlerFromCopy = false;
    static constexpr uint64_t kNmiPeriod = 8192;
    static cpu65::Cpu65Core<Bus>& core() { return g_core; }
    static cpu65::Cpu65Block& cpu() { return g_core.cpu; }
    static Block& block() { return g_block; }
    static cpu65::HandlerRunGlobals& run_globals() { return g_run; }
    static PeriodicNmiState& nmi_state() { return g_nmi; }
    static const cpu65::HandlerFn* handler_table(int) { return g_table; }
    static cpu65::HandlerFn untranslated_stub();
    static int run_loop() { return Loop::run_loop(); }
    static int first_step() { return Loop::interp_first(); }
};
using Runtime = cpu65::HandlerRuntime<Unit>;
cpu65::HandlerFn Unit::untranslated_stub() { return &Runtime::cpu65_untranslated_stub; }

// 0x8000 NOP (2 cycles); 0x8001 JMP $8000 (3). The NMI routine at 0x9000 loops on itself
// (JMP $9000, 3 cycles) so that later NMIs arrive inside it; 0xA000 is an RTI.
void power_on(uint16_t nmi_routine = 0x9000) {
    std::memset(g_block.memory, 0, sizeof g_block.memory);
    const uint8_t main_loop[] = {0xEA, 0x4C, 0x00, 0x80};
    std::memcpy(g_block.memory + 0x8000, main_loop, sizeof main_loop);
    const uint8_t nmi_loop[] = {0x4C, 0x00, 0x90};
    std::memcpy(g_block.memory + 0x9000, nmi_loop, sizeof nmi_loop);
    g_block.memory[0xA000] = 0x40;
    g_block.memory[0xFFFA] = static_cast<uint8_t>(nmi_routine);
    g_block.memory[0xFFFB] = static_cast<uint8_t>(nmi_routine >> 8);
    g_block.memory[0xFFFC] = 0x00;
    g_block.memory[0xFFFD] = 0x80;
    std::fill(std::begin(g_table), std::end(g_table), Unit::untranslated_stub());
    g_run.table_copied = 0;
    g_core.cpu = cpu65::Cpu65Block{};
    g_core.cpu65_reset();
    g_core.cpu.S = 0xFF;
    g_core.cpu.cycles = 8;
    g_nmi = PeriodicNmiState{8192, 0, 0, 0};
}

TEST(PeriodicNmiRunLoop, TargetAtOrBelowTheCounterRunsNothingAndTakesNoOverdueNmi) {
    power_on();
    g_core.cpu.cycles = 9000;  // an NMI was due at 8,192
    for (uint64_t target : {uint64_t{9000}, uint64_t{100}}) {
        Runtime::cpu65_run_until(target);
        EXPECT_EQ(g_core.cpu.cycles, 9000u);
        EXPECT_EQ(g_core.cpu.PC, 0x8000);
        EXPECT_EQ(g_nmi.next_nmi, 8192u);
        EXPECT_EQ(g_nmi.interp_passages, 0u);
    }
}

TEST(PeriodicNmiRunLoop, RunsStopAtTheFirstBoundaryAtOrPastTheTarget) {
    struct Case {
        uint64_t target;
        uint64_t cycles;  // boundaries fall at 8, 10, 13, 15, 18, ...
        uint16_t pc;
    };
    const Case cases[] = {
        {9, 10, 0x8001}, {10, 10, 0x8001}, {11, 13, 0x8000}, {12, 13, 0x8000}, {14, 15, 0x8001}};
    for (const Case& c : cases) {
        power_on();
        Runtime::cpu65_run_until(c.target);
        EXPECT_EQ(g_core.cpu.cycles, c.cycles) << c.target;
        EXPECT_EQ(g_core.cpu.PC, c.pc) << c.target;
        EXPECT_EQ(g_nmi.next_nmi, 8192u);
    }
    // The next run goes on from there with the same NMI due.
    Runtime::cpu65_run_until(8190);
    EXPECT_EQ(g_nmi.next_nmi, 8192u);
    EXPECT_EQ(g_core.cpu.PC < 0x9000, true);
}

TEST(PeriodicNmiRunLoop, NmiOnItsDueCycleIsTakenBeforeTheNextInstructionEvenWithISet) {
    power_on();
    g_core.cpu.cycles = 8192 - 5 * 100;  // a NOP begins exactly at 8,192
    ASSERT_NE(g_core.cpu.P & cpu65::kFlagI, 0);
    Runtime::cpu65_run_until(8199);
    // The NMI entry reached the target: the routine's first instruction has not run.
    EXPECT_EQ(g_core.cpu.PC, 0x9000);
    EXPECT_EQ(g_core.cpu.cycles, 8199u);
    EXPECT_EQ(g_nmi.next_nmi, 16384u);
    EXPECT_EQ(g_block.memory[0x01FF], 0x80);  // return address 0x8000, then P with B clear
    EXPECT_EQ(g_block.memory[0x01FE], 0x00);
    EXPECT_EQ(g_block.memory[0x01FD] & (cpu65::kFlagB | cpu65::kFlagOne), cpu65::kFlagOne);
}

TEST(PeriodicNmiRunLoop, LateNmiKeepsTheNextOnTheWholePeriodAndNmisNestInTheRoutine) {
    power_on();
    g_core.cpu.cycles = 8191;
    g_core.cpu.PC = 0x8001;  // the JMP runs past the due cycle by 2
    Runtime::cpu65_run_until(8200);
    EXPECT_EQ(g_core.cpu.cycles, 8201u);
    EXPECT_EQ(g_core.cpu.PC, 0x9000);
    EXPECT_EQ(g_nmi.next_nmi, 16384u);
    // The routine never returns; the next NMI arrives inside it, at 8201 + 3k >= 16384.
    Runtime::cpu65_run_until(16386);
    EXPECT_EQ(g_nmi.next_nmi, 24576u);
    EXPECT_EQ(g_core.cpu.cycles, 16385u + 7u);
    EXPECT_EQ(g_core.cpu.S, 0xFF - 6);
}

TEST(PeriodicNmiRunLoop, InterpreterAloneCountsEveryInstructionInBothCounters) {
    power_on(0xA000);  // an NMI routine that returns at once
    Runtime::cpu65_run_until(108);
    EXPECT_EQ(g_core.cpu.cycles, 108u);
    EXPECT_EQ(g_nmi.interp_passages, 40u);
    EXPECT_EQ(g_nmi.interp_instructions, 40u);
    EXPECT_EQ(g_nmi.node_counter, 20u);
    Runtime::cpu65_run_until(100000);
    EXPECT_EQ(g_nmi.interp_passages, g_nmi.interp_instructions);
    EXPECT_EQ(g_nmi.next_nmi, 106496u);  // 13 periods after 8,192: 12 NMIs taken
}

// A stand-in for translated code at 0x8000: the NOP, then the JMP handed back to the
// interpreter, as translated code does with an instruction it does not execute.
cpu65::Transfer nop_then_hand_back(cpu65::HandlerState& s) {
    if (s.budget <= 0) {
        s.block->exit_pc = 0x8000;
        return {&Runtime::cpu65_exit_stub};
    }
    s.budget -= 2;
    s.block->exit_pc = 0x8001;
    return {&Runtime::cpu65_untranslated_stub};
}

TEST(PeriodicNmiRunLoop, ForcedStepsAreCountedAtTheHookButNotAsInterpreted) {
    power_on(0xA000);
    g_table[0x8000] = &nop_then_hand_back;
    Runtime::cpu65_run_until(108);
    EXPECT_EQ(g_core.cpu.cycles, 108u);
    EXPECT_EQ(g_nmi.interp_passages, 0u) << "every JMP was a forced step";
    EXPECT_EQ(g_nmi.node_counter, 20u) << "the hook PC 0x8001 counted once per pass";
    // Across NMIs too, the run ends where the interpreter alone ends, with the same count.
    Runtime::cpu65_run_until(50000);
    const uint64_t cycles = g_core.cpu.cycles, nodes = g_nmi.node_counter;
    const uint16_t pc = g_core.cpu.PC;
    EXPECT_GE(g_nmi.interp_passages, 6u) << "the six RTIs at least";
    power_on(0xA000);
    Runtime::cpu65_run_until(50000);
    EXPECT_EQ(g_core.cpu.cycles, cycles);
    EXPECT_EQ(g_core.cpu.PC, pc);
    EXPECT_EQ(g_nmi.node_counter, nodes);
}

// Bus ------------------------------------------------------------------------------------

void bus_reset() {
    std::memset(g_block.memory, 0, sizeof g_block.memory);
    std::memset(g_block.memory + 0x4000, 0xFF, 0x4000);
    g_io = Mm4IoState{};
    mm4_io_power_on(g_io);
}

TEST(Mm4BoardBus, ReadsOfMemoryAndWriteOnlyBlocks) {
    bus_reset();
    g_block.memory[0x1234] = 0x5A;
    g_block.memory[0x9000] = 0x77;
    struct Case {
        uint16_t address;
        int value;
    };
    const Case cases[] = {{0x1234, 0x5A}, {0x5000, 0xFF}, {0x9000, 0x77}, {0x2000, 0xFF}, {0x2400, 0xFF},
                          {0x2800, 0xFF}, {0x3400, 0xFF}, {0x3800, 0xFF}, {0x3C07, 0xFF}, {0x3000, 0xFF}};
    for (const Case& c : cases) EXPECT_EQ(Bus::read(c.address), c.value) << std::hex << c.address;
    Bus::write(0x9000, 0x11);
    Bus::write(0x5000, 0x11);
    Bus::write(0x1FFF, 0x22);
    EXPECT_EQ(g_block.memory[0x9000], 0x77);
    EXPECT_EQ(g_block.memory[0x5000], 0xFF);
    EXPECT_EQ(g_block.memory[0x1FFF], 0x22);
}

TEST(Mm4BoardBus, KeysReadOneKeyPerAddressFromTheRowThatControlBit7Selects) {
    struct Case {
        uint8_t control_bit7;
        uint16_t address;
        int value;
    };
    const Case cases[] = {{1, 0x2C05, 0x7F}, {1, 0x2C04, 0xFF}, {0, 0x2C05, 0xFF},
                          {0, 0x2C04, 0xFF}, {1, 0x2FFD, 0x7F}, {0, 0x2C02, 0x7F}};
    for (const Case& c : cases) {
        bus_reset();
        g_io.key_rows[1] = 0x20;
        g_io.key_rows[0] = 0x04;
        Bus::write(0x3407, static_cast<uint8_t>(c.control_bit7 << 7));
        EXPECT_EQ(Bus::read(c.address), c.value) << std::hex << c.address << " bit7 " << int(c.control_bit7);
    }
}

TEST(Mm4BoardBus, SensorsOfTheSelectedColumnsReadAsZeroBits) {
    struct Case {
        uint8_t select;
        int value;
    };
    const Case cases[] = {{0xFE, 0x7E}, {0xFF, 0xFF}, {0xFD, 0xF7}, {0xFC, 0x76}};
    for (const Case& c : cases) {
        bus_reset();
        g_io.sensors[0] = 0x81;
        g_io.sensors[1] = 0x08;
        Bus::write(0x2800, c.select);
        EXPECT_EQ(Bus::read(0x3000), c.value) << std::hex << int(c.select);
    }
}

TEST(Mm4BoardBus, LcdBytesAppearTogetherAtTheNextChangeOfControlBit7) {
    bus_reset();
    for (uint8_t v : {0x11, 0x22, 0x33, 0x44, 0x55}) Bus::write(0x2000, v);
    EXPECT_EQ(g_io.lcd_buffer[0], 0x55);
    EXPECT_EQ(g_io.lcd_index, 1);
    Bus::write(0x3407, 0x00);  // bit 7 = 0 while the phase is 0: nothing latched
    EXPECT_EQ(g_io.lcd_shown[1], 0);
    Bus::write(0x3407, 0x80);
    const uint8_t shown[4] = {0x55, 0x22, 0x33, 0x44};
    EXPECT_EQ(std::memcmp(g_io.lcd_shown, shown, 4), 0);
    EXPECT_EQ(g_io.lcd_phase, 1);
    // In phase 1 the bytes are stored inverted.
    Bus::write(0x2000, 0x0F);
    EXPECT_EQ(g_io.lcd_buffer[1], 0xF0);
    Bus::write(0x3407, 0x00);
    EXPECT_EQ(g_io.lcd_shown[1], 0xF0);
    EXPECT_EQ(g_io.control_latch & 0x80, 0);
}

TEST(Mm4BoardBus, ControlLatchTakesBit7OfTheByteAtBitAddressAnd7) {
    bus_reset();
    Bus::write(0x3401, 0x80);
    Bus::write(0x3400, 0xFF);
    Bus::write(0x37F9, 0x7F);  // bit 1 again (address & 7 = 1), cleared
    Bus::write(0x3403, 0x80);
    EXPECT_EQ(g_io.control_latch, 0x09);
}

TEST(Mm4BoardBus, LedAccumulatorsCollectWhatEachSelectedColumnShowed) {
    bus_reset();
    Bus::write(0x2400, 0x81);  // no column selected: nothing seen
    EXPECT_EQ(g_io.led_seen[0], 0);
    Bus::write(0x2800, 0xFA);  // columns 0 and 2 light with the data already there
    EXPECT_EQ(g_io.led_seen[0], 0x81);
    EXPECT_EQ(g_io.led_seen[2], 0x81);
    EXPECT_EQ(g_io.led_seen[1], 0);
    Bus::write(0x2400, 0x10);
    Bus::write(0x2800, 0xFF);  // dark again: the accumulators keep what they saw
    Bus::write(0x2400, 0x00);
    EXPECT_EQ(g_io.led_seen[0], 0x91);
    EXPECT_EQ(g_io.led_seen[2], 0x91);
    EXPECT_EQ(g_io.led_data, 0);
}

TEST(Mm4BoardBus, PowerOnValuesKeepOnlyTheShiftBuffer) {
    std::memset(&g_io, 0x5A, sizeof g_io);
    mm4_io_power_on(g_io);
    EXPECT_EQ(g_io.column_select, 0xFF);
    EXPECT_EQ(g_io.lcd_buffer[2], 0x5A);
    EXPECT_EQ(g_io.key_rows[1] | g_io.sensors[7] | g_io.led_seen[3] | g_io.lcd_shown[0] | g_io.control_latch,
              0);
}

// Display and board text -------------------------------------------------------------------

TEST(SegmentDisplay, FirstMatchOfThePatternWithoutItsPointElseQuestionMark) {
    const uint8_t patterns[] = {0x3F, 0x06, 0x73, 0x3F};
    const SegmentTable table{patterns, "01PO", 4};
    const uint8_t digits[] = {0x73, 0x86, 0x3F, 0x01};
    char text[5];
    int point = -1;
    EXPECT_EQ(decode_segment_digits(table, digits, 4, text, &point), '?');
    EXPECT_STREQ(text, "P10?");
    EXPECT_EQ(point, 1);
    const uint8_t plain[] = {0x06, 0x06};
    EXPECT_EQ(decode_segment_digits(table, plain, 2, text, nullptr), '1');
    EXPECT_STREQ(text, "11");
}

TEST(BoardText, RanksEightToOneWithASlashAfterEach) {
    toolkit::RulesBoard b{};
    toolkit::rules_init(&b);
    char text[kBoardTextRoom];
    board_text(b, text);
    EXPECT_STREQ(text, "rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNR/");
    EXPECT_EQ(std::strlen(text), 72u);
}

}  // namespace
}  // namespace brisel::machines
