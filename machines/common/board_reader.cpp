/*
 * Finds a move by trial: each legal move is played on a fresh copy of the game's board until the
 * squares match the machine's.
 */
#include "machines/common/board_reader.h"

#include <cstring>

namespace brisel::machines {

bool same_squares(const toolkit::RulesBoard& a, const toolkit::RulesBoard& b) {
    // Only squares count; any other board state may differ.
    return std::memcmp(a.squares, b.squares, sizeof a.squares) == 0;
}

int read_one_legal_move(const toolkit::RulesBoard& game, const toolkit::RulesBoard& machine,
                        toolkit::RulesMove* move) {
    // No move yet; *move stays untouched, as on the final return.
    if (same_squares(machine, game)) return 0;
    toolkit::RulesMove list[toolkit::rules_move_list_room];
    const int n = toolkit::rules_generate_moves(&game, list);
    for (int i = 0; i < n; ++i) {
        toolkit::RulesBoard after = game;
        toolkit::rules_make_move(&after, &list[i]);
        if (same_squares(after, machine)) {
            *move = list[i];
            return 1;
        }
    }
    return 0;
}

}  // namespace brisel::machines
