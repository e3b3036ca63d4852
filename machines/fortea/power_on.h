// Switching the emulated Forte A on ("demarrage"): the ROM image from FA_ROM or the built-in
// one, checked against the identity of the image the translation was made from, the reset,
// the boot, the level "niveau infini" by keys 0, 13 and 7 checked on the display, the start
// position checked on the firmware's board, and the power-on instantane.
#pragma once

#include <cstdint>

namespace brisel::fortea {

// Boot timing, in cycles.
inline constexpr uint64_t kBootEnd = 15'000'008;  // 3 s after the reset's 8 cycles
inline constexpr uint64_t kAfterFirstKey = 5'000'000;
inline constexpr uint64_t kAfterGo = 2'500'000;

// 1 when the machine is on at the start position and level "niveau infini", the power-on
// instantane kept; 0 on any failure (already reported).
int fa_start();

}  // namespace brisel::fortea
