#include "machines/common/front_panel.h"

#include <cstdlib>

namespace brisel::machines {

void press_key(const FrontPanel& panel, int line, uint8_t mask, uint64_t hold_cycles,
               uint64_t release_cycles) {
    panel.set_key_line(line, mask);
    panel.run_for(hold_cycles);
    panel.set_key_line(line, 0);
    panel.run_for(release_cycles);
}

void play_move_on_sensors(const FrontPanel& panel, const SensorMoveTiming& t,
                          const toolkit::RulesBoard& before, const toolkit::RulesMove& move) {
    const int from = move.from, to = move.to;
    const int piece = std::abs(before.squares[from]);
    const bool white = before.squares[from] > 0;
    if (piece == toolkit::king && std::abs(to - from) == 2) {
        lift_piece(panel, from, t.settle_cycles);
        put_piece(panel, to, t.settle_cycles);
        panel.run_for(t.second_half_cycles);
        const bool king_side = to > from;
        lift_piece(panel, king_side ? from + 3 : from - 4, t.settle_cycles);
        put_piece(panel, king_side ? from + 1 : from - 1, t.settle_cycles);
        return;
    }
    if (piece == toolkit::pawn && to == before.ep_square && before.squares[to] == 0) {
        lift_piece(panel, from, t.settle_cycles);
        put_piece(panel, to, t.settle_cycles);
        panel.run_for(t.second_half_cycles);
        lift_piece(panel, white ? to - 8 : to + 8, t.settle_cycles);
        return;
    }
    lift_piece(panel, from, t.settle_cycles);
    if (before.squares[to] != 0) lift_piece(panel, to, t.settle_cycles);
    put_piece(panel, to, t.settle_cycles);
    if (move.promotion != 0) {
        panel.run_for(t.promotion_pause_cycles);
        t.press_promotion_key(move.promotion);
    }
}

}  // namespace brisel::machines
