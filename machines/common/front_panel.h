// How a front end operates a machine with keys and a sensor board, as a person would: it
// holds a key for some machine time and lets it go, lifts and puts pieces on the sensor
// squares, and lets the machine run in between. All waits are machine cycles.
//
// Each unit fills one FrontPanel with its own operations; the helpers here are shared.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::machines {

struct FrontPanel {
    void (*set_key_line)(int line, uint8_t mask);   // stores the mask, other bits cleared
    void (*set_square)(int square, bool occupied);  // a1 = 0 .. h8 = 63
    void (*run_for)(uint64_t cycles);
};

// Holds the key (mask on its line) for hold_cycles, then releases it for release_cycles.
void press_key(const FrontPanel& panel, int line, uint8_t mask, uint64_t hold_cycles,
               uint64_t release_cycles);

inline void lift_piece(const FrontPanel& panel, int square, uint64_t settle_cycles) {
    panel.set_square(square, false);
    panel.run_for(settle_cycles);
}
inline void put_piece(const FrontPanel& panel, int square, uint64_t settle_cycles) {
    panel.set_square(square, true);
    panel.run_for(settle_cycles);
}

// How one move is played on a sensor board: the pause after each lift or put, the pause
// before the second half of a castling or an en-passant capture (0: none, the castling is
// then four changes with their own waits), the pause before the promotion key, and that
// key; then the styles the machines differ in.
enum class PromotionKey {
    kAfterPut,   // the piece is put down, then (after the pause) the key is pressed
    kBeforePut,  // the key is pressed after the lifts, before the piece is put down
    kNone,       // no key (the machine's own promotion, which needs none)
};

struct SensorMoveTiming {
    uint64_t settle_cycles;
    uint64_t second_half_cycles;
    uint64_t promotion_pause_cycles;
    void (*press_promotion_key)(int promotion_code);  // 2 knight .. 5 queen
    PromotionKey promotion = PromotionKey::kAfterPut;
    bool queen_needs_key = true;               // false: a queen promotion presses no key
    void (*after_lift)(int square) = nullptr;  // run after the moving piece is lifted, before
                                               // its settle (e.g. the wait for the square's LED)
    bool castling_at_once = false;             // castling as four changes (king lifted and put, rook
                                               // lifted and put) followed by one settle
    bool en_passant_as_capture = false;        // the taken pawn lifted before the pawn is put down,
                                               // as in any other capture
};

// Plays `move` (legal on `before`) on the sensors: a castling moves the king, pauses, then
// moves the rook next to the king's square; an en-passant capture moves the pawn, pauses,
// then lifts the captured pawn; any other move lifts the piece, lifts a captured piece,
// and puts the piece down, with the promotion key as the timing's style says. The two
// styles castling_at_once and en_passant_as_capture change the first two cases; with
// castling_at_once a king's two-file move onto an occupied square is played as a capture.
void play_move_on_sensors(const FrontPanel& panel, const SensorMoveTiming& timing,
                          const toolkit::RulesBoard& before, const toolkit::RulesMove& move);

}  // namespace brisel::machines
