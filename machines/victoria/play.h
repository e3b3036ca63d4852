// Answering one "go" with the emulated machine: bring it to the received position, start
// its search, report it, make it move at the budget or on "stop", read the move and play it
// on the sensor board.
#pragma once

#include "machines/common/received_position.h"
#include "toolkit/rules.h"

namespace brisel::victoria {

// The position of the last "position" command (kept by the main, read here).
machines::ReceivedPosition& vic_received();

// The speed factor: 0 = maximum; above 0, machine seconds / factor paced against real ones.
double& vic_speed();

// Brings the machine to the first move_count received moves and lets it search for at most
// `budget` seconds (less the time since go_time when go_time > 0). 1 with *move set when
// the machine gave a move; 0 otherwise.
int vic_play(int move_count, double budget, double go_time, toolkit::RulesMove* move);

}  // namespace brisel::victoria
