// The Corona's front-end state (machines/common/front_state.h over its instantane): the FEN
// text the game record starts from, the ready and in-step flags, the power-on count, the
// power-on instantane and the instantane store.
#pragma once

#include "machines/common/front_state.h"
#include "machines/corona/instantane.h"
#include "machines/corona/unit_io.h"
#include "toolkit/game_record.h"

namespace brisel::corona {

using CorFront = machines::FrontState<CorInstantane>;

CorFront& cor_front();
inline toolkit::GameRecord& cor_game() { return cor_io().record; }

// Back to the state of process start (the store keeps its allocation, emptied).
inline void cor_front_reset() { cor_front().reset(&cor_game()); }

}  // namespace brisel::corona
