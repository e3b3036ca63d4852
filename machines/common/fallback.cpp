/*
 * Takes the generator's first move, leaving *move unwritten when the list is empty, as in mate or
 * stalemate.
 */
#include "machines/common/fallback.h"

namespace brisel::machines {

int first_legal_move(const toolkit::RulesBoard& board, toolkit::RulesMove* move) {
    toolkit::RulesMove list[toolkit::rules_move_list_room];
    if (toolkit::rules_generate_moves(&board, list) == 0) return 0;
    *move = list[0];
    return 1;
}

}  // namespace brisel::machines
