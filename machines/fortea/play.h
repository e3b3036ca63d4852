// The Forte A's answer to one "go": bringing the machine to the received position (one new
// move in play mode when it holds the game; else the instantane after the longest common
// prefix of the stored game and the rest of the moves in referee mode; else the power-on
// instantane, a FEN set-up and every move in referee mode), then its search.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::fortea {

// The five bytes the search compares to see the machine thinking: the depth byte and RAM
// 0x0725-0x0728, read before the machine was set thinking.
struct FaReference {
    uint8_t bytes[5];
};

// 0 when a received move is illegal; 1 with the machine's move in *out; 2 when the machine
// could not be brought to the position or gave no move (the game held and the store then
// emptied).
int fa_play(int move_count, double budget_s, double go_time_s, toolkit::RulesMove* out);

}  // namespace brisel::fortea
