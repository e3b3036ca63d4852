// Reading a machine's move from its board: the machine's board (as the unit read it from
// RAM or its display) compared with the game's board.
#pragma once

#include "toolkit/rules.h"

namespace brisel::machines {

// True when the 64 squares of the two boards are the same.
bool same_squares(const toolkit::RulesBoard& a, const toolkit::RulesBoard& b);

// 1 with *move set when `machine` shows `game` after exactly one of its legal moves (the
// first in generator order whose squares match); 0 when the boards are the same or no
// legal move explains the difference.
int read_one_legal_move(const toolkit::RulesBoard& game, const toolkit::RulesBoard& machine,
                        toolkit::RulesMove* move);

}  // namespace brisel::machines
