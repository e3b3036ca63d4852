// Answering one "go": the machine brought to the received position (one move on the game
// it holds, or the set-up path from the instantane chain or the power-on instantane, with
// the POS mode for a FEN and the MEM mode for the moves), its search read into "info" lines
// while the emulation runs, ENT at the deadline or on "stop", and its move read from the
// display.
#pragma once

#include <cstdint>

#include "machines/common/info_line.h"
#include "machines/common/received_position.h"
#include "toolkit/rules.h"

namespace brisel::modena {

// The firmware's search information in RAM.
inline constexpr uint16_t kDepthByte = 0x0033;
inline constexpr uint16_t kPvFrom = 0x0817;  // six from-squares, then six to-squares
inline constexpr uint16_t kPvTo = 0x081D;
inline constexpr uint16_t kScoreWord = 0x085E;  // unsigned, low byte first
inline constexpr int kPvMoves = 6;

// The received position the main keeps, and the Vitesse factor (0: as fast as possible).
machines::ReceivedPosition& mod_received();
double& mod_speed();

// A variation square (21 + 10 rank + file) as a square 0-63; false when it is none.
bool mod_pv_square(int value, int* square);

// The raw score word in centipawns; false outside 12,769..52,767 (no score).
bool mod_score_cp(unsigned word, int* cp);

// The info record the search RAM gives now for a search from search_board: false when the
// depth is 0 or above 40 (nothing to report). The variation's moves are checked in turn.
bool mod_read_info(const toolkit::RulesBoard& search_board, machines::InfoRecord* r);

// Brings the machine to the first move_count received moves and lets it think for budget
// seconds (counted from go_time, a real time, when above 0). 1 with the machine's move.
int mod_play(int move_count, double budget, double go_time, toolkit::RulesMove* move);

// The set-up path alone (for the bench). 1 when the machine holds the received game.
int mod_place(int move_count);

}  // namespace brisel::modena
