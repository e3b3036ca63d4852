#pragma once
// Rebuilds the game's position from the stored "position" line with the ensemble's own
// rules board: the board, the position and move texts for the judge, the legal moves.
#include "ensemble/go_state.h"

namespace brisel::ensemble {

// Fills board, position_text, moves_text, root_moves and root_count of g from line and
// returns root_count: 0 when the line cannot be read or the position has no legal move.
// A FEN is read by the toolkit's reader behind the one FEN door check, so that what the
// judge refuses is refused here. When the line is refused (no second word, or one other
// than "startpos" or "fen"; a word other than "moves" after "startpos"; a FEN the check
// refuses, a move that is not legal, a text too long for its buffer), *refusal names why, for the
// journal and the info line (it points into g); otherwise it is set to null. A FEN read
// without some of its castling rights (their king or rook is missing) leaves the
// reader's note in g.fen_note, for the journal.
int ens_read_position(const char* line, GoState& g, const char** refusal);

}  // namespace brisel::ensemble
