#pragma once
// The ensemble's view of the toolkit's rules board: the board, the move and the operations
// the ensemble uses, under short names.
#include "toolkit/rules.h"

namespace brisel::ensemble {

using RulesBoard = toolkit::RulesBoard;
using RulesMove = toolkit::RulesMove;
constexpr int kMoveListRoom = toolkit::rules_move_list_room;

inline int generate_moves(const RulesBoard& board, RulesMove* moves) {
    return toolkit::rules_generate_moves(&board, moves);
}
inline void make_move(RulesBoard& board, const RulesMove& move) { toolkit::rules_make_move(&board, &move); }
inline bool find_move(const RulesBoard& board, const char* text, RulesMove* move) {
    return toolkit::rules_find_move(&board, text, move) != 0;
}
inline bool square_attacked(const RulesBoard& board, int square, int by_white) {
    return toolkit::rules_square_attacked(&board, square, by_white) != 0;
}
// The move's UCI text into out (room 8; at most five characters are written).
inline void move_text(const RulesMove& move, char* out) {
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    for (int i = 0; i < toolkit::rules_move_text_room; ++i) out[i] = text[i];
}

}  // namespace brisel::ensemble
