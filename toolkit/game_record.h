// The game a machine unit has entered on its machine: the move texts in order and the
// board after them. The front end compares the texts with a received "position" line to
// see how much of the game the machine already holds.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace toolkit {

constexpr int game_record_room = 1200;  // moves a game holds at most

struct GameRecord {
    // Move texts in the order played, each the 6-byte form of rules_move_text: four
    // letters and digits, the promotion letter or a zero byte, then a zero byte.
    char moves[game_record_room][rules_move_text_room];
    std::int32_t count;  // number of texts in moves
    RulesBoard board;    // the position after the recorded moves
};

// Empties the record and sets its board: the owner resets the record before it records a
// game again (board is the game's initial position: rules_init or a FEN board).
void game_record_reset(GameRecord* record, const RulesBoard* board);

// Appends the move (legal on the record's board: from rules_find_move or the legal move
// list): writes its text at index count, adds 1 to count and plays it on the board.
// Returns 1; returns 0 and changes nothing when the record already holds
// game_record_room moves.
int game_record_move(GameRecord* record, const RulesMove* move);

}  // namespace toolkit
