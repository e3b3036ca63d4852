// The bus, the latch's LED accounting, the LED readout's classification and its run in 25 ms
// steps, the lit square, the IRQ entry and the instantane's restore.
#include <gtest/gtest.h>

#include <cstring>

#include "machines/parex/instantane.h"
#include "machines/parex/leds.h"
#include "machines/parex/machine.h"
#include "machines/parex/run_until.h"

namespace brisel::parex::test {
namespace {

// A machine whose ROM holds `code` at 0x8000 (reset there), the rest NOPs.
void boot(std::initializer_list<uint8_t> code) {
    ParexMachine& m = parex_machine();
    // The fill is 0xEA, so a PC that leaves the test's code slides over harmless NOPs up to the
    // vectors.
    std::memset(m.mem + kRomFirst, 0xEA, 0x8000);
    size_t a = kRomFirst;
    for (uint8_t b : code) m.mem[a++] = b;
    // Vectors are stored low byte first: 0x00, 0x80 make the reset address 0x8000, and 0x00, 0x90
    // make the IRQ address 0x9000. They must be in place before the reset below, which takes its
    // start address from them.
    m.mem[0xFFFC] = 0x00;
    m.mem[0xFFFD] = 0x80;
    m.mem[0xFFFE] = 0x00;
    m.mem[0xFFFF] = 0x90;
    parex_hardware_reset();
    // The machine is one shared object, so a callback or a run function left by an earlier test
    // would otherwise act in this one.
    m.scan_callback = nullptr;
    parex_select_run(nullptr);
}

TEST(ParexBus, MemoryMapAndLatch) {
    boot({0x80, 0xFE});
    ParexMachine& m = parex_machine();
    m.mem[0x0005] = 0x5A;
    // RAM is 8 KB and repeats at 0x2000: 0x2005 reaches 0x0005, and 0x3FFF reaches 0x1FFF.
    EXPECT_EQ(parex_bus_read(0x2005), 0x5A);
    parex_bus_write(0x3FFF, 0x77);
    EXPECT_EQ(m.mem[0x1FFF], 0x77);
    const uint8_t rom = m.mem[0x9000];
    // Writing the old value plus one makes the write differ from the ROM byte whatever it was, so
    // an accepted write can't go unnoticed.
    parex_bus_write(0x9000, static_cast<uint8_t>(rom + 1));
    EXPECT_EQ(m.mem[0x9000], rom);
    m.io.out_latch = 0xFF;
    // The low three address bits pick the latch bit and data bit 0 is its new value: 0x4004 with
    // 0xFE clears bit 4, 0xFF becoming 0xEF.
    parex_bus_write(0x4004, 0xFE);  // only data bit 0 counts
    EXPECT_EQ(m.io.out_latch, 0xEF);
    parex_bus_write(0x7FFC, 0x01);  // the latch repeats every 8 bytes
    EXPECT_EQ(m.io.out_latch, 0xFF);
}

TEST(ParexBus, InputsUnderEachSelect) {
    boot({0x80, 0xFE});
    ParexIo& io = parex_machine().io;
    struct Case {
        const char* what;
        uint8_t latch, fkeys;
        int square;
        uint16_t address;
        int value;
    };
    // The latch's low four bits are the select, the address's low three bits the line read, and a
    // held key pulls bit 7 low. Square 12 is file 4, rank index 1, so it answers only to select 4
    // at 0x4001. Under select 0 an idle line shows latch bit 7 instead. Selects 9 and 15 read 0xFF
    // although all function keys and a1 are held.
    const Case cases[] = {
        {"function key 2 held", 0x88, 0x04, -1, 0x4002, 0x7F},
        {"function key 3 not held", 0x88, 0x04, -1, 0x4003, 0xFF},
        {"e2 under select 4, rank 2", 0x04, 0, 12, 0x4001, 0x7F},
        {"e2 under select 4, rank 3", 0x04, 0, 12, 0x4002, 0xFF},
        {"e2 under select 5", 0x05, 0, 12, 0x4001, 0xFF},
        {"select 0, no key, bit 7 low", 0x00, 0, -1, 0x4003, 0x7F},
        {"select 0, no key, bit 7 high", 0x80, 0, -1, 0x4003, 0xFF},
        {"select 0, a2 held, bit 7 high", 0x80, 0, 8, 0x4001, 0x7F},
        {"select 9", 0x09, 0xFF, 0, 0x4000, 0xFF},
        {"select 15", 0x0F, 0xFF, 0, 0x4000, 0xFF},
    };
    for (const Case& c : cases) {
        io.out_latch = c.latch;
        io.fkeys = c.fkeys;
        io.pressed_square = c.square;
        EXPECT_EQ(parex_bus_read(c.address), c.value) << c.what;
    }
}

TEST(ParexBus, LedOnTimeAccountedBeforeTheNewBit) {
    boot({0x80, 0xFE});
    ParexMachine& m = parex_machine();
    struct Case {
        uint8_t latch;
        uint64_t row3, col3;
    };
    // A low latch bit 4 lights the row LED of the select. With 0x03 both LEDs of select 3 gain
    // 1600 - 1000 = 600 cycles; 0x13 sets bit 4 and leaves the column alone; 0x0B selects 11,
    // which has no LED.
    const Case cases[] = {{0x03, 600, 600}, {0x13, 0, 600}, {0x0B, 0, 0}};
    for (const Case& c : cases) {
        std::memset(m.io.led_on_time, 0, sizeof m.io.led_on_time);
        m.io.out_latch = c.latch;
        m.io.led_last_change = 1000;
        m.core.cpu.cycles = 1600;
        // This write touches latch bit 6 only, neither the select nor an LED switch, and the
        // elapsed time must still be booked under the old latch and the mark moved to 1600.
        parex_bus_write(0x4006, 1);
        EXPECT_EQ(m.io.led_on_time[3], c.row3) << int(c.latch);
        EXPECT_EQ(m.io.led_on_time[11], c.col3) << int(c.latch);
        EXPECT_EQ(m.io.led_last_change, 1600u);
    }
}

TEST(ParexLeds, ClassificationAndLitSquare) {
    struct Case {
        int lowest, highest;
        LedScan expected;  // for LED 0 (row 1)
    };
    // An LED is fixed when even its lowest window is above 80, off when its highest is no more
    // than 5, and blinking in between. Bit 0 reports fixed, bit 16 blinking.
    const Case cases[] = {
        {80, 80, 0x010000}, {81, 81, 0x01}, {80, 81, 0x010000}, {5, 5, 0}, {5, 6, 0x010000}};
    for (const Case& c : cases) {
        int32_t lowest[16], highest[16];
        // The other fifteen LEDs stay at zero, thus off, so the expected word comes from LED 0
        // alone.
        for (int i = 0; i < 16; ++i) lowest[i] = highest[i] = 0;
        lowest[0] = c.lowest;
        highest[0] = c.highest;
        EXPECT_EQ(parex_classify_leds(lowest, highest), c.expected) << c.lowest << " " << c.highest;
    }
    // Row bit 4 and column bit 2 give 8 * 4 + 2 = 34. No row, or two rows as in 0x18, name no
    // single square and give -1.
    EXPECT_EQ(parex_lit_square(0x10, 0x04), 34);
    EXPECT_EQ(parex_lit_square(0x00, 0x04), -1);
    EXPECT_EQ(parex_lit_square(0x18, 0x04), -1);
}

int g_calls = 0;
int g_stop_after = 0;
// The count is raised before the comparison, so it is at least 1 and a g_stop_after of 0 never
// ends the scan.
int count_calls() { return ++g_calls == g_stop_after ? 1 : 0; }

TEST(ParexLeds, ScanStepsWithTheCallback) {
    struct Case {
        int windows;
        double ms;
        int stop_after;
        int calls;
        uint64_t least, most;  // cycles run
        int aborted;
    };
    // A step is 25 ms, or 125,000 cycles. Windows are rounded up to whole steps: 30 ms takes two,
    // so two windows run 4 * 125,000 = 500,000 cycles. The upper bounds leave room for the
    // instruction that crosses a step's end.
    const Case cases[] = {
        {2, 250.0, 0, 20, 2'500'000, 2'500'100, 0},  // ten steps per window
        {2, 30.0, 0, 4, 500'000, 500'100, 0},        // two steps per window
        {1, 250.0, 1, 1, 125'000, 125'010, 1},       // ended after the first step
        {2, 0.0, 0, 0, 0, 0, 0},                     // nothing runs
    };
    ParexMachine& m = parex_machine();
    for (const Case& c : cases) {
        boot({0x78, 0x80, 0xFE});  // SEI; BRA *
        g_calls = 0;
        g_stop_after = c.stop_after;
        // Set after boot, which clears the callback.
        m.scan_callback = count_calls;
        const uint64_t before = m.core.cpu.cycles;
        const LedScan s = parex_scan_leds(c.windows, c.ms);
        const uint64_t ran = m.core.cpu.cycles - before;
        EXPECT_EQ(g_calls, c.calls) << c.ms;
        EXPECT_GE(ran, c.least) << c.ms;
        EXPECT_LE(ran, c.most) << c.ms;
        EXPECT_EQ(m.scan_aborted, c.aborted) << c.ms;
        if (c.aborted) {
            // An aborted scan returns 0, the same word as a dark panel; only scan_aborted tells
            // them apart.
            EXPECT_EQ(s, 0u);
        }
        m.scan_callback = nullptr;
    }
}

TEST(ParexLeds, SteadyAndBlinkingLedsOfAProgram) {
    // Select 2 with the column LEDs off, then the row LEDs switched on again and again:
    // row 3 fixed, no column.
    boot({0x78, 0xA9, 0x01, 0x8D, 0x01, 0x40, 0x8D, 0x05, 0x40, 0xA9, 0x00, 0x8D, 0x00, 0x40,  //
          0x8D, 0x04, 0x40, 0x80, 0xFB});
    // The closing BRA goes back five bytes to the write at 0x4004, so on-time is booked on every
    // pass.
    const LedScan s = parex_scan_leds(2, 200.0);
    EXPECT_EQ(scan_byte(s, 0), 0x04);
    EXPECT_EQ(scan_byte(s, 1), 0x00);
}

TEST(ParexMachineTest, IrqEntryAndInstantaneRestore) {
    boot({0x80, 0xFE});
    ParexMachine& m = parex_machine();
    cpu65::Cpu65Block& c = m.core.cpu;
    // With S at 0 the first push lands at 0x100 and the next wraps to 0x1FF, staying in the stack
    // page; three pushes leave S at 0xFD.
    c.S = 0x00;
    c.P = 0x3B;  // D, B, C set
    c.PC = 0x1234;
    const uint64_t before = c.cycles;
    parex_irq();
    EXPECT_EQ(c.cycles, before + 7);
    EXPECT_EQ(m.mem[0x100], 0x12);
    EXPECT_EQ(m.mem[0x1FF], 0x34);
    EXPECT_EQ(m.mem[0x1FE], 0x2B);  // B cleared, bit 5 set
    EXPECT_EQ(c.S, 0xFD);
    EXPECT_EQ(c.P, 0x37);  // I set, D cleared
    EXPECT_EQ(c.PC, 0x9000);

    ParexInstantane snap{};
    m.io.fkeys = 0x10;
    m.io.pressed_square = 7;
    parex_snapshot_take(&snap);
    EXPECT_EQ(snap.fkeys, 0x10);
    m.io.led_on_time[4] = 99;
    c.cycles += 5000;
    // The restore releases the key and the square although the snapshot was taken with them held.
    // The LED mark moves to the restored cycle count, since a later mark would make the next
    // elapsed time negative.
    parex_snapshot_restore(snap);
    EXPECT_EQ(m.io.fkeys, 0);
    EXPECT_EQ(m.io.pressed_square, -1);
    EXPECT_EQ(m.io.led_on_time[4], 0u);
    EXPECT_EQ(m.io.led_last_change, snap.cpu.cycles);
    EXPECT_EQ(c.cycles, snap.cpu.cycles);
}

TEST(ParexRunUntil, FallbackRunKeepsTheContract) {
    // CLI; loop: INC $10; JMP to 0xC8A0 ... the node PC in ROM.
    boot({0x58, 0x4C, 0xA0, 0xC8});
    ParexMachine& m = parex_machine();
    m.mem[0xC8A0] = 0xE6;  // INC $10
    m.mem[0xC8A1] = 0x10;
    m.mem[0xC8A2] = 0x4C;  // JMP $C8A0
    m.mem[0xC8A3] = 0xA0;
    m.mem[0xC8A4] = 0xC8;
    m.mem[0x9000] = 0x40;  // the IRQ routine: RTI
    // These counters run on across tests, so only differences from here mean anything.
    const uint64_t passages = m.interp_passages, nodes = m.nodes;
    const cpu65::Cpu65Block before = m.core.cpu;
    parex_run_until(before.cycles);  // at the target: nothing runs, one passage
    EXPECT_EQ(m.core.cpu.PC, before.PC);
    EXPECT_EQ(m.interp_passages, passages + 1);
    parex_run_until(20'000);
    EXPECT_GE(m.core.cpu.cycles, 20'000u);
    // The run stops between instructions, so it may pass the target by a few cycles, fewer than 7
    // here.
    EXPECT_LT(m.core.cpu.cycles, 20'007u);
    // The loop's INC counts the same passages as the node counter but in one byte, hence the
    // modulo: 300 nodes would leave 44.
    EXPECT_EQ((m.nodes - nodes) % 256, m.mem[0x10]);
    EXPECT_GT(m.nodes - nodes, 100u);
    EXPECT_EQ(m.irq_window, 3u);  // windows 1 and 2 over
}

}  // namespace
}  // namespace brisel::parex::test
