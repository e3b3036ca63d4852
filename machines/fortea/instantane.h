// The FaInstantane: what the firmware's state is made of (RAM, processor registers with the
// cycle count, the next tick's number and both latches), taken and restored. A restore
// clears the LED accumulators, keys and sensors; the node and interpreter counters run on,
// and the ROM above 0x0FFF stays that of the last power-on.
#pragma once

#include <cstdint>

#include "machines/fortea/machine.h"

namespace brisel::fortea {

struct FaInstantane {
    uint8_t ram[kRamSize];
    uint8_t a, x, y, s, p;
    uint16_t pc;
    uint64_t cycles;
    uint64_t irq_tick;
    uint8_t latch_1e00;
    uint8_t latch_1f00;
    int32_t valid;  // 1 once filled
};

void fa_snapshot_take(FaInstantane* snapshot);
void fa_snapshot_restore(const FaInstantane& snapshot);

}  // namespace brisel::fortea
