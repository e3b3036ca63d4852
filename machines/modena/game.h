// The Modena's front-end state (machines/common/front_state.h over its instantane): the FEN
// text the game starts from (mod_game_fen), the ready and in-step flags, the power-on count,
// the power-on instantane and the instantane chain.
#pragma once

#include "machines/common/front_state.h"
#include "machines/modena/instantane.h"
#include "machines/modena/unit_io.h"
#include "toolkit/game_record.h"

namespace brisel::modena {

using ModFront = machines::FrontState<ModInstantane>;

ModFront& mod_front();
inline toolkit::GameRecord& mod_game() { return mod_io().record; }

// Back to the state of process start (the chain keeps its allocation, emptied).
inline void mod_front_reset() { mod_front().reset(&mod_game()); }

}  // namespace brisel::modena
