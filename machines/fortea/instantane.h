// The FaInstantane: what the firmware's state is made of (RAM, processor registers with the
// cycle count, the next tick's number and both latches), taken and restored. A restore
// clears the LED accumulators, keys and sensors; the node and interpreter counters run on,
// and the ROM above 0x0FFF stays that of the last power-on.
#pragma once

#include <cstdint>

#include "cpu65/registers.h"
#include "machines/fortea/machine.h"

namespace brisel::fortea {

struct FaInstantane {
    uint8_t ram[kRamSize];
    cpu65::Cpu65Registers cpu_regs;  // A, X, Y, S, P, PC and the cycle count
    uint64_t irq_tick;
    uint8_t latch_1e00;
    uint8_t latch_1f00;
    int32_t valid;  // 1 once filled
};

void fa_snapshot_take(FaInstantane* snapshot);
void fa_snapshot_restore(const FaInstantane& snapshot);

}  // namespace brisel::fortea
