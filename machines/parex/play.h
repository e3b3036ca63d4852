// The go road (parex_play): the machine brought to the received position by the fast route
// (one more move on the game it holds), the instantane route (the slot after the longest
// common prefix, then the rest under option C) or the power-on route (a FEN set up in the
// firmware's board, every move under option C), then the search.
#pragma once

#include "toolkit/rules.h"

namespace brisel::parex {

inline constexpr uint16_t kReversedByte = 0x000E;
inline constexpr uint16_t kSideByte = 0x008B;
inline constexpr uint16_t kBookByte = 0x0901;

// 1 with the machine's move (one of `legal`), 0 for the fallback.
int parex_play(int move_count, double budget_s, double go_time_s, const toolkit::RulesMove* legal,
               int legal_count, toolkit::RulesMove* out);

// The full synchronisation and the FEN set-up (parts of the road); 1 on success.
int parex_sync_game(int move_count);
int parex_fen_setup();

}  // namespace brisel::parex
