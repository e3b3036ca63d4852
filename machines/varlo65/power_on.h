// Power-on from nothing: memory cleared, the ROM (built in or VARLO_ROM) and the HG440
// module (built in or VARLO_MODULE) loaded, board I/O and processor reset, the ROM's
// identity checked against the image the translation was made from, the start position on
// the sensors, a boot run of 1,474,560 cycles, and the firmware's ready checks (signature
// "V65", level 9, idle, the start position on its board with White to move).
#pragma once

#include <cstdint>

namespace brisel::varlo65 {

inline constexpr uint64_t kBootRun = 0x168000;

// 1 when the machine is ready (varlo_started and varlo_game_in_place set), else 0.
int varlo_start();

}  // namespace brisel::varlo65
