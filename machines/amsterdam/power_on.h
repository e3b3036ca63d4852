// Switching the Amsterdam on: the first time in a process it boots from reset, runs its
// start-up for 3 s, presses the keys 2, 14 and 5, checks that the LCD shows "PLAY" and keeps
// a snapshot of that moment; every later power-on restores that snapshot.
#pragma once

#include "machines/amsterdam/snapshot.h"

namespace brisel::amsterdam {

// 1 when the machine is on and shows "PLAY", 0 when the boot failed (or its snapshot's
// storage could not be had). The game is reset to the start position either way it succeeds.
int ams_start();

// The power-on snapshot; null before the first successful boot.
const AmsInstantane* ams_power_on_snapshot();

// Forgets the ROM copy, the power-on snapshot and the game cache, so that the next ams_start
// copies the image installed now and boots cold (the tests change images between cases).
void ams_power_on_forget();

}  // namespace brisel::amsterdam
