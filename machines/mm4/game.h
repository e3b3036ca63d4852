// The MM IV's front-end state (machines/common/front_state.h over its instantane): the FEN
// text the game record starts from, the powered-on and in-step flags, the power-on count,
// the power-on instantane and the instantane store.
#pragma once

#include "machines/common/front_state.h"
#include "machines/mm4/instantane.h"
#include "machines/mm4/unit_io.h"
#include "toolkit/game_record.h"

namespace brisel::mm4 {

using Mm4Front = machines::FrontState<Mm4Instantane>;

Mm4Front& mm4_front();
inline toolkit::GameRecord& mm4_game() { return mm4_io().record; }

// Back to the state of process start (the store keeps its allocation, emptied).
inline void mm4_front_reset() { mm4_front().reset(&mm4_game()); }

}  // namespace brisel::mm4
