/*
 * Turns key presses and chess moves into timed changes of a machine's key lines and sensor
 * squares, all made through the function pointers of a FrontPanel. play_move_on_sensors chooses
 * the sequence from the board as it stood before the move, so the caller must not have made the
 * move on that board yet. The special cases return early, and whatever is left runs through the
 * plain lift-and-put sequence at the end.
 */
#include "machines/common/front_panel.h"

#include <cstdlib>

namespace brisel::machines {

void press_key(const FrontPanel& panel, int line, uint8_t mask, uint64_t hold_cycles,
               uint64_t release_cycles) {
    panel.set_key_line(line, mask);
    panel.run_for(hold_cycles);
    // The mask replaces the whole line, so 0 lets go of every key on it.
    panel.set_key_line(line, 0);
    panel.run_for(release_cycles);
}

namespace {

// The hook runs after the sensor change but before the settle time. Captured pieces and the
// castling rook go through lift_piece instead, so they never trigger it.
void lift_moving_piece(const FrontPanel& panel, const SensorMoveTiming& t, int square) {
    panel.set_square(square, false);
    if (t.after_lift != nullptr) t.after_lift(square);
    panel.run_for(t.settle_cycles);
}

}  // namespace

void play_move_on_sensors(const FrontPanel& panel, const SensorMoveTiming& t,
                          const toolkit::RulesBoard& before, const toolkit::RulesMove& move) {
    const int from = move.from, to = move.to;
    const int piece = std::abs(before.squares[from]);
    const bool white = before.squares[from] > 0;
    const bool en_passant = piece == toolkit::pawn && to == before.ep_square && before.squares[to] == 0;
    if (en_passant && t.en_passant_as_capture) {
        lift_moving_piece(panel, t, from);
        // The captured pawn stands one rank behind the target: a white pawn going from 36 to 43
        // takes the one on 35.
        lift_piece(panel, white ? to - 8 : to + 8, t.settle_cycles);
        put_piece(panel, to, t.settle_cycles);
        return;
    }
    // A legal king step changes the square number by 1, 7, 8 or 9, so a difference of 2 can only
    // be castling.
    if (piece == toolkit::king && std::abs(to - from) == 2 && t.castling_at_once && before.squares[to] == 0) {
        const bool king_side = to > from;
        panel.set_square(from, false);
        panel.set_square(to, true);
        // From e1 (4) to g1 (6) the rook goes from 7 to 5; to c1 (2) it goes from 0 to 3. No time
        // runs between the four changes, so the machine sees them together.
        panel.set_square(king_side ? from + 3 : from - 4, false);
        panel.set_square(king_side ? from + 1 : from - 1, true);
        panel.run_for(t.settle_cycles);
        return;
    }
    if (piece == toolkit::king && std::abs(to - from) == 2 && !t.castling_at_once) {
        lift_moving_piece(panel, t, from);
        put_piece(panel, to, t.settle_cycles);
        if (t.second_half_cycles != 0) panel.run_for(t.second_half_cycles);
        const bool king_side = to > from;
        lift_piece(panel, king_side ? from + 3 : from - 4, t.settle_cycles);
        put_piece(panel, king_side ? from + 1 : from - 1, t.settle_cycles);
        return;
    }
    if (en_passant) {
        lift_moving_piece(panel, t, from);
        put_piece(panel, to, t.settle_cycles);
        if (t.second_half_cycles != 0) panel.run_for(t.second_half_cycles);
        lift_piece(panel, white ? to - 8 : to + 8, t.settle_cycles);
        return;
    }
    lift_moving_piece(panel, t, from);
    if (before.squares[to] != 0) lift_piece(panel, to, t.settle_cycles);
    // With queen_needs_key false, code 5 presses nothing while 2 to 4 still do. Under kNone
    // neither test below matches, so no key is pressed even when this is true.
    const bool key = move.promotion != 0 && t.press_promotion_key != nullptr &&
                     (t.queen_needs_key || move.promotion != toolkit::queen);
    if (key && t.promotion == PromotionKey::kBeforePut) t.press_promotion_key(move.promotion);
    put_piece(panel, to, t.settle_cycles);
    if (key && t.promotion == PromotionKey::kAfterPut) {
        panel.run_for(t.promotion_pause_cycles);
        t.press_promotion_key(move.promotion);
    }
}

}  // namespace brisel::machines
