// Answering one "go": the machine brought to the received position (one move on the game it
// holds, or the set-up path from the instantane store or the power-on instantane, with the
// SETUP mode for a FEN and the ANALYSIS mode for the moves), PLAY pressed, and the search
// handed to the think loop.
#pragma once

#include "machines/common/received_position.h"
#include "toolkit/rules.h"

namespace brisel::corona {

// The received position the main keeps, and the Vitesse factor (0: as fast as possible).
machines::ReceivedPosition& cor_received();
double& cor_speed();

// Brings the machine to the first move_count received moves and lets it think for budget
// seconds (counted from go_time, a real time, when above 0). 1 with the machine's move.
int cor_play(int move_count, double budget, double go_time, toolkit::RulesMove* move);

// The set-up path alone (for the bench). 1 when the machine holds the first move_count
// received moves.
int cor_place(int move_count);

// The second half of cor_play, once the machine searches the record's position or shows
// its move: info lines, PLAY at the deadline or on "stop", the move read twice and played
// on the sensors. 1 with the move recorded and in *move.
int cor_think_loop(double budget, double go_time, toolkit::RulesMove* move);

}  // namespace brisel::corona
