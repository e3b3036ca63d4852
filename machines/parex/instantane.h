// The ParexInstantane: what decides the machine's future (RAM, the processor's registers
// with the cycle count, the IRQ window and the output latch), taken and restored. A restore
// releases every key and starts the LED accounting afresh at the restored count; the ROM,
// the node and interpreter counters run on.
#pragma once

#include <cstdint>

#include "cpu65/registers.h"
#include "machines/parex/machine.h"

namespace brisel::parex {

struct ParexInstantane {
    uint8_t ram[kRamSize];
    cpu65::Cpu65Registers cpu;  // A, X, Y, S, P, PC and the cycle count
    uint64_t irq_window;
    uint8_t out_latch;
    uint8_t fkeys;  // as taken; never restored
    int32_t valid;  // 1 once filled
};

void parex_snapshot_take(ParexInstantane* snapshot);
void parex_snapshot_restore(const ParexInstantane& snapshot);

}  // namespace brisel::parex
