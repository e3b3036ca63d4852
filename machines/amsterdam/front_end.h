// The Amsterdam front end's own state: the unit's toolkit services (journal, UCI output,
// input queue, game record) and the flags that power-on, the game cache, play and the main
// share. One machine per process, so one instance.
#pragma once

#include <cstdint>

#include "toolkit/front_end_unit.h"

namespace brisel::amsterdam {

inline constexpr int kKeyRoom = 100;  // a position key: at most 99 characters

struct AmsFrontEnd {
    int32_t started;        // the machine was powered on successfully
    int32_t game_synced;    // the machine holds exactly the game record's game
    int32_t ent_pending;    // ENT is to be pressed to start the next search
    int32_t refaits;        // opponent moves entered again after the machine ignored them
    int32_t tracing;        // AMS_TRACE: key and piece actions journalled with the LCD
    int32_t deterministic;  // AMS_DET: no jitter, the budget measured in machine time / 50
    int32_t pacing;         // 1 while a search is paced against real time
    double vitesse;         // machine seconds per real second; 0 or less: as fast as possible
    double machine_origin;  // machine and real seconds when the paced search started
    double real_origin;
    char game_key[kKeyRoom];  // position key of the game's start; empty: the start position
};

extern AmsFrontEnd ams_fe;

toolkit::FrontEndUnit& ams_unit();

}  // namespace brisel::amsterdam
