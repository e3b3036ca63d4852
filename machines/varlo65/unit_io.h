// The Varlo65 C unit's own instance of the toolkit's per-unit services (program folder,
// journal, UCI output, input queue and reader, streams, game record), and the front end's
// state around the machine.
#pragma once

#include <atomic>
#include <cstdint>

#include "machines/common/received_position.h"
#include "toolkit/front_end_unit.h"

namespace brisel::varlo65 {

toolkit::FrontEndUnit& varlo_io();

inline constexpr size_t kSetUpTextRoom = 400;

struct VarloFront {
    // Power-on (power_on.h).
    int32_t power_on_count;  // varlo_start calls since the program started
    int32_t started;         // varlo_started: 1 after a successful power-on
    int32_t module_missing;  // the last power-on found no module image
    int32_t game_in_place;   // varlo_game_in_place: the machine holds the record's game
    // The record's set-up text: empty for the start position, else the FEN fields of the
    // position set up through POS (the received position's FEN text).
    char setup_text[kSetUpTextRoom];
    double speed;  // Vitesse: 0 maximum, v > 0 machine time at v times real time
    machines::BasicReceivedPosition<kSetUpTextRoom> received;
};

VarloFront& varlo_front();

// The game record the machine holds (the unit's GameRecord).
inline toolkit::GameRecord& varlo_game() { return varlo_io().record; }

// True once a "stop" (or the end of input) was read after the "go" being served.
inline bool varlo_stop_requested() { return varlo_io().stop_read_after_go(); }

// The unit's state at start: not powered on, nothing received.
void varlo_front_reset();

}  // namespace brisel::varlo65
