// Answering one "go": the machine brought to the received position (one move on the game
// it holds, or the set-up path from the instantane store or the power-on instantane, with
// the POS mode for a FEN and the edit mode for the moves), its search read into "info"
// lines while the emulation runs, ENT at the deadline or on "stop", and its move read from
// the display.
#pragma once

#include "machines/common/received_position.h"
#include "toolkit/rules.h"

namespace brisel::mm4 {

// The received position the main keeps, and the Vitesse factor (0: as fast as possible).
machines::ReceivedPosition& mm4_received();
double& mm4_speed();

// Brings the machine to the first move_count received moves and lets it think for budget
// seconds (counted from go_time, a real time, when above 0). 1 with the machine's move.
int mm4_play(int move_count, double budget, double go_time, toolkit::RulesMove* move);

// The set-up path alone, from the power-on instantane or the store (for the bench). 1 when
// the machine holds the first move_count received moves.
int mm4_place(int move_count);

}  // namespace brisel::mm4
