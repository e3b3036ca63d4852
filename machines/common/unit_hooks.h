// The hooks and texts of a unit description (uci_main.h) that units wire alike, written
// once: the hooks of a unit whose front end keeps `powered_on` and `in_step` and whose play
// function takes the received moves' count, the budget and the go time; the texts of the
// unreadable FEN and of the absent firmware image.
#pragma once

#include "machines/common/uci_main.h"

namespace brisel::machines {

inline constexpr const char* kUnreadableFenInfo = "info string position FEN illisible";
inline constexpr const char* kAbsentImageInfo =
    "info string image du micrologiciel absente (%s attendu : %s)";

// `front` returns the unit's front-end state, `game` its game record (with its `count` of
// moves kept), `play_function` plays a "go" as play_function(move_count, budget, go_time,
// move) does.
template <auto front>
int front_powered_on() {
    return front().powered_on;
}

template <auto front>
void front_clear_in_step() {
    front().in_step = 0;
}

// "ucinewgame": a machine that holds a game leaves its step, so that the next "go" sets the
// new game up from the start.
template <auto front, auto game>
void front_new_game() {
    if (game().count >= 1) front().in_step = 0;
}

template <auto play_function>
int play_received_moves(GoContext& go, toolkit::RulesMove* move) {
    return play_function(go.move_count, go.budget, go.go_time, move);
}

}  // namespace brisel::machines
