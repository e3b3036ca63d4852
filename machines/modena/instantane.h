// The ModInstantane: the saved state of the whole emulated Modena (RAM, processor, cycle
// count, NMI timing and the four bus fields the firmware writes), and its restore, which
// releases every key and square. ROM never changes after power-on and is not saved; the run
// loop's counters run on.
#pragma once

#include <cstdint>

#include "cpu65/registers.h"
#include "machines/modena/machine.h"

namespace brisel::modena {

struct ModInstantane {
    uint8_t ram[kRamSize];
    cpu65::Cpu65Registers cpu;  // A, X, Y, S, P, PC and the cycle counter
    uint64_t next_nmi;
    uint8_t column_byte;
    uint8_t control_latch;
    uint32_t lcd_register;
    uint8_t lcd_polarity;
    int32_t valid;
};

void mod_snapshot_take(ModInstantane* snapshot);
// Does not look at valid (callers do).
void mod_snapshot_restore(const ModInstantane& snapshot);

}  // namespace brisel::modena
