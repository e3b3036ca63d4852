// The CorInstantane: the saved state of the whole emulated Corona (RAM, processor, cycle
// count, IRQ timing, ROM bank and the devices but the keys), and its restore, which copies
// the saved bank into the ROM window again and releases every key. The node and
// interpreter counters run on.
#pragma once

#include <cstdint>

#include "cpu65/registers.h"
#include "machines/corona/bus.h"
#include "machines/corona/machine.h"

namespace brisel::corona {

struct CorInstantane {
    uint8_t ram[kRamSize];
    cpu65::Cpu65Registers cpu;  // A, X, Y, S, P, PC and the cycle counter
    uint64_t next_tick;
    uint64_t tick_count;
    uint64_t irq_pending;
    uint8_t bank;
    uint8_t sensors[8];
    uint8_t latch_2000, select_latch, latch_2600, control_latch, latch_2400, latch_6400;
    uint8_t lcd_flag, nibble_counter, lcd_command;
    uint8_t lcd_memory[kLcdMemory];
    int32_t valid;
};

void cor_snapshot_take(CorInstantane* snapshot);
// Does not look at valid (callers do).
void cor_snapshot_restore(const CorInstantane& snapshot);

}  // namespace brisel::corona
