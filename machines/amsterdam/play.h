// One "go" on the emulated Amsterdam: the machine brought to the requested game (its own game
// continued, a cached game, a restart with a replay, or a restart with the position set up),
// its search watched on the LCD and turned into "info" lines, the move forced when the budget
// is spent, and the machine's move recognised on its board and played on the sensors.
#pragma once

#include <cstdint>

#include "machines/amsterdam/front_end.h"
#include "machines/amsterdam/snapshot.h"
#include "toolkit/rules.h"

namespace brisel::amsterdam {

// The request of the last "position" command, as play reads it.
struct AmsRequest {
    char key[kKeyRoom];         // position key; empty for the start position
    toolkit::RulesBoard board;  // the FEN's board (meaningful with a key)
    const AmsMoveText* moves;   // the requested moves
};
extern AmsRequest ams_request;

inline constexpr double kForceRepeatSeconds = 20.0;  // machine time after ENT before ENT again
inline constexpr double kMinimumSearchSeconds = 0.6;
inline constexpr int kStableTurns = 5;

// 1 with the machine's move, 0 when the machine could not be brought to the game or gave no
// move. final_position: restart and set up the final position directly.
int ams_play(int move_count, double budget, double go_time, toolkit::RulesMove* move, int final_position);

// Sets up a position in the mode POS (pieces and the side to move only) and checks that the
// machine shows "PLAY" and holds it. 0 when it refused: "info string position refusee par la
// machine", the reason journalled, the game no longer in step.
int ams_pos_set_up(const toolkit::RulesBoard& board);

// The random run before a search (none with AMS_DET): 1-50 slices, then 0-3,999 single steps.
void ams_start_jitter();

// The unit's own random generator, seeded on first use from the process id and the time.
uint32_t ams_random();

}  // namespace brisel::amsterdam
