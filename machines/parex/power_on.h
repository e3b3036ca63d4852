// Power-on ("demarrage"): the ROM image from PAREX_ROM or the built-in one, its identity
// checked, 2 s of boot, level 12 (analyse) chosen with the level key while the row LEDs are
// watched, and the power-on instantane kept.
#pragma once

#include <cstdint>

#include "machines/parex/run_until.h"

namespace brisel::parex {

inline constexpr uint64_t kBoot = 10'000'000;  // 2 s
inline constexpr int kLevelTries = 14;
inline constexpr uint8_t kLevelRows = 0x18;

// 1 on success (parex_front().powered_on set).
int parex_start();

// The run used for an image that is not the built-in one (the tests' translated stand-in);
// null, the default, is the fallback-only run.
void parex_set_other_image_run(ParexRunFn run);

}  // namespace brisel::parex
