// The Victoria's front-end state (machines/common/front_state.h over its instantane): the FEN
// text the game record starts from, the powered-on and in-step flags, the power-on
// instantane and the instantane store.
#pragma once

#include "machines/common/front_state.h"
#include "machines/victoria/instantane.h"
#include "machines/victoria/unit_io.h"
#include "toolkit/game_record.h"

namespace brisel::victoria {

using VicFront = machines::FrontState<VicInstantane>;

VicFront& vic_front();
inline toolkit::GameRecord& vic_game() { return vic_unit().record; }

// Back to the state of process start (the store keeps its allocation, emptied).
inline void vic_front_reset() { vic_front().reset(&vic_game()); }

}  // namespace brisel::victoria
