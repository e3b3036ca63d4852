#pragma once
// Rebuilds the game's position from the stored "position" line with the ensemble's own
// rules board: the board, the position and move texts for the judge, the legal moves.
#include "ensemble/go_state.h"

namespace brisel::ensemble {

// Fills board, position_text, moves_text, root_moves and root_count of g from line and
// returns root_count: 0 when the line cannot be read or the position has no legal move.
// When the line is refused for a reason beyond a plain misreading (a text too long for
// its buffer, a board no game can reach), *refusal names it for the journal; otherwise it
// is set to null.
int ens_read_position(const char* line, GoState& g, const char** refusal);

}  // namespace brisel::ensemble
