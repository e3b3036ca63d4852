// The VicInstantane: the saved state of the whole emulated Victoria (RAM, processor, cycle
// count, IRQ timing, sensors, latch and LEDs), and its restore. The key lines are not
// saved; a restore releases them. The counters of the run loop run on.
#pragma once

#include <cstdint>

#include "cpu65/registers.h"
#include "machines/victoria/machine.h"

namespace brisel::victoria {

struct VicInstantane {
    uint8_t ram[kRamSize];
    cpu65::Cpu65Registers registers;  // and the cycle count
    uint64_t next_tick;
    uint64_t tick_count;
    uint64_t irq_pending;
    uint8_t sensors[8];
    uint8_t column_latch;
    uint8_t leds[kLedColumns];
    int32_t valid;
};

void vic_snapshot_take(VicInstantane* snapshot);
void vic_snapshot_restore(const VicInstantane& snapshot);

}  // namespace brisel::victoria
