// Switching the emulated Modena on ("demarrage"): the built-in image (or a test's stand-in)
// copied to 0x8000, the boot, level a8 (analysis) chosen with the level key and square a8,
// the firmware's board checked against the start position and the power-on instantane
// kept. The Modena has no ROM file and no run-time identity check.
#pragma once

#include <cstdint>

namespace brisel::modena {

inline constexpr uint64_t kBootEnd = 12582920;  // the cycle three seconds after the reset's 8

// 1: the machine is on at level a8, the power-on instantane kept. 0: the reason journalled.
int mod_start();

}  // namespace brisel::modena
