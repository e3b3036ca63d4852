/*
 * Drives the machine from outside by changing the key and sensor bytes of g_varlo.io, then running
 * it so that the firmware can notice each change. A move goes to the shared sensor player through
 * kPanel and move_timing, and varlo_enter_move then watches the firmware's state and side bytes.
 * The game record moves forward only after those bytes show acceptance, so a refused move leaves
 * it as it was.
 */
#include "machines/varlo65/panel.h"

#include "machines/common/front_panel.h"
#include "machines/varlo65/machine.h"
#include "machines/varlo65/ram.h"
#include "machines/varlo65/run_loop.h"
#include "machines/varlo65/unit_io.h"

namespace brisel::varlo65 {
namespace {

void set_key_row(int row, uint8_t mask) { g_varlo.io.key_rows[row] = mask; }

void set_square(int square, bool occupied) {
    uint8_t& byte = g_varlo.io.sensors[square >> 3];
    // Square 28 (e4) is byte 3, bit 4.
    const uint8_t bit = static_cast<uint8_t>(1u << (square & 7));
    byte = occupied ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

constexpr machines::FrontPanel kPanel{set_key_row, set_square, varlo_run_for};

machines::SensorMoveTiming move_timing() {
    machines::SensorMoveTiming t{};
    t.settle_cycles = kBoardStep;
    t.promotion = machines::PromotionKey::kNone;  // asked for by the machine, in the watch
    t.castling_at_once = true;
    t.en_passant_as_capture = true;
    return t;
}

}  // namespace

void varlo_press_key(int key) {
    // The key's bit while held; the release clears the whole row.
    const int row = key >> 3;
    g_varlo.io.key_rows[row] = static_cast<uint8_t>(g_varlo.io.key_rows[row] | (1u << (key & 7)));
    varlo_run_for(kKeyHold);
    // Any other key held in this row is released too.
    g_varlo.io.key_rows[row] = 0;
    varlo_run_for(kKeyHold);
}

void varlo_set_sensors(const int8_t squares[64]) {
    // Cleared first, as the loop below only sets bits.
    for (uint8_t& b : g_varlo.io.sensors) b = 0;
    for (int s = 0; s < 64; ++s)
        if (squares[s] != 0) set_square(s, true);
}

void varlo_move_piece(const toolkit::RulesBoard& board, int from, int to) {
    const toolkit::RulesMove move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), 0};
    machines::play_move_on_sensors(kPanel, move_timing(), board, move);
}

int varlo_enter_move(const toolkit::RulesMove& move) {
    toolkit::GameRecord& record = varlo_game();
    // Both bytes are read before the sensors change: the runs inside varlo_move_piece may already
    // be enough for the firmware to take the move.
    const int side_before = varlo_side_byte();
    const int state_before = varlo_state();
    varlo_move_piece(record.board, move.from, move.to);
    bool promotion_pressed = false;
    bool taken = false;
    // At most 600 runs of 24,576 cycles, 14,745,600 in all, besides a promotion key press.
    for (int step = 0; step < kWatchSteps && !taken; ++step) {
        // Pressed once only, since the state may still read 5 on later passes.
        if (varlo_state() == kStatePromotion && move.promotion != 0 && !promotion_pressed) {
            varlo_press_key(kPromotionKeys[move.promotion]);
            promotion_pressed = true;
        }
        if (varlo_side_byte() != side_before) {
            taken = true;
        } else if (state_before == kStateIdle &&
                   (varlo_state() == kStateThinking || varlo_state() == kStateShown)) {
            taken = true;
        } else {
            varlo_run_for(kWatchStep);
        }
    }
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&move, text);
    if (!taken) {
        varlo_io().journal_write("coup %s non pris par la machine (etat %d)", text, varlo_state());
        return 0;
    }
    toolkit::game_record_move(&record, &move);
    return 1;
}

}  // namespace brisel::varlo65
