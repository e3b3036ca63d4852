// Switching the emulated MM IV on ("demarrage"): the ROM image (the file MM4_ROM names, or
// the built-in one) with its identity check, the boot, level 9 (analysis) chosen with the
// keys, the firmware's board checked against the start position and the power-on
// instantane kept.
#pragma once

#include <cstdint>

namespace brisel::mm4 {

inline constexpr uint64_t kBootRun = 14745600;    // 3.0 s after the reset
inline constexpr uint64_t kLevelSettle = 983040;  // 0.2 s after ENT

// 1: the machine is on at level 9 and the power-on instantane is kept. 0: it is off, the
// reason journalled or sent as an "info string" line.
int mm4_start();

}  // namespace brisel::mm4
