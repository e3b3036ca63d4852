// Operating the emulated Victoria as a person would: switching it on, pressing its keys,
// playing moves on its sensor board and having them confirmed on its own board.
#pragma once

#include <cstdint>

#include "machines/victoria/machine.h"
#include "toolkit/rules.h"

namespace brisel::victoria {

// Key waits and sensor waits, in machine cycles.
inline constexpr uint64_t kKeyHold = 921600;       // 0.15 s
inline constexpr uint64_t kSettle = 1843200;       // 0.3 s, after a key, a lift or a put
inline constexpr uint64_t kSecondHalf = 6144000;   // 1 s, before a castling's rook
inline constexpr uint64_t kConfirmWait = 4300800;  // 0.7 s
inline constexpr uint64_t kPollStep = 61440;       // 10 ms
inline constexpr int kPollCount = 600;             // 6 s of polls
inline constexpr uint64_t kBootEnd = 12288008;     // 2 s after the reset

// Keys, as (line, mask).
struct VicKey {
    int line;
    uint8_t mask;
};
inline constexpr VicKey kKeyStop{0, 0x02};
inline constexpr VicKey kKeyWhite{1, 0x40};
inline constexpr VicKey kKeyBlack{1, 0x80};
inline constexpr VicKey kKeyKing{1, 0x20};
// Piece keys on line 1 by RulesBoard piece code 1-6 (pawn .. king).
inline constexpr uint8_t kPieceKeyMask[7] = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};

// Holds the key 0.15 s, releases it for 0.3 s.
void vic_press(VicKey key);
// The three sequences of keys the front end uses.
void vic_press_level_a();       // (0,40) (1,20) (0,02), then 0.3 s
void vic_press_mode_arbitre();  // (0,40) (0,10) (0,02), then 0.3 s
void vic_press_setup();         // (0,01) (0,80) (0,20) (0,01)
inline VicKey colour_key(bool white) { return white ? kKeyWhite : kKeyBlack; }

// Switches the machine on, boots it, selects level A, checks its board shows the start
// position and keeps the power-on instantane. 1 on success.
int vic_start();

// Plays the move (legal on `before`) on the sensor board, with a promotion key if any.
void vic_move_piece(const toolkit::RulesBoard& before, const toolkit::RulesMove& move);

// Enters the move on the machine and waits up to 6 s of machine time for its board to show
// it; with reply_allowed, the machine's board may already show its answer too. 1 when the
// machine took the move (then added to the game record).
int vic_enter_move(const toolkit::RulesMove& move, int reply_allowed);

// Sets the sensors from a board's squares (every occupied square's bit).
void vic_set_sensors_from(const toolkit::RulesBoard& board);

}  // namespace brisel::victoria
