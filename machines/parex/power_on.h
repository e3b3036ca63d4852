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

// What the power-ons since process start gave: how many ran the image and never saw the
// level, how many succeeded, and whether the doubt about the image was said.
struct ParexPowerOns {
    int level_missing;
    int started;
    int doubt_said;
};
ParexPowerOns& parex_power_ons();

// Once, when every power-on so far ran the image and never saw level 12: the line that says
// the image may not be the machine's firmware (null otherwise). The build accepts an image
// by its interrupt vector alone, which another machine's image can satisfy.
const char* parex_image_doubt();

// The run used for an image that is not the built-in one (the tests' translated stand-in);
// null, the default, is the fallback-only run.
void parex_set_other_image_run(ParexRunFn run);

}  // namespace brisel::parex
