// The Mm4Instantane: the saved state of the whole emulated MM IV (RAM, processor, cycle
// count, NMI timing and the devices but the LED accumulators and the keys), and its
// restore, which releases every key and clears the LED accumulators. ROM and the 0xFF area
// never change after power-on and are not saved; the run loop's counters run on.
#pragma once

#include <cstdint>

#include "cpu65/registers.h"

namespace brisel::mm4 {

inline constexpr uint32_t kRamSize = 0x2000;

struct Mm4Instantane {
    uint8_t ram[kRamSize];
    cpu65::Cpu65Registers cpu;  // A, X, Y, S, P, PC and the cycle counter
    uint64_t next_nmi;
    uint8_t sensors[8];
    uint8_t column_select;
    uint8_t led_data;
    uint8_t control_latch;
    uint8_t lcd_shown[4];
    uint8_t lcd_buffer[4];
    uint8_t lcd_index;
    uint8_t lcd_phase;
    int32_t valid;
};

void mm4_snapshot_take(Mm4Instantane* snapshot);
// Does not look at valid (callers do).
void mm4_snapshot_restore(const Mm4Instantane& snapshot);

}  // namespace brisel::mm4
