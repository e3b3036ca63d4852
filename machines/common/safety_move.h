// The one-ply safety rule, the answer of the units (and of the ensemble) that must choose
// a move without a machine: among the legal moves, in generator order, the move after which
// no reply captures and no reply mates, preferring the king nearest the centre.
//
// Each move scores d = 0, then: -1,000 when some reply lands on an occupied square (an
// en-passant capture does not count); -100,000 when some reply leaves the mover without a
// legal move and in check; minus 10 x the king's distance from the centre (0 on d4, e4, d5,
// e5; 3 in a corner) on the board after the move. The first move of the highest score wins.
#pragma once

#include "toolkit/rules.h"

namespace brisel::machines {

// The index of the chosen move among moves[0 .. count - 1] (legal moves of `board`); 0
// when count is 0 or 1.
int safety_move_index(const toolkit::RulesBoard& board, const toolkit::RulesMove* moves, int count);

}  // namespace brisel::machines
