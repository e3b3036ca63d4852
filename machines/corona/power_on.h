// The Corona's hands: its keys, the sensor board, a move played on the sensors and entered
// until the machine has taken it, and switching the machine on ("demarrage"): the boot with
// the pieces, the level 9999 s per move chosen with the keys, the firmware's board checked
// against the start position and the power-on instantane kept.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::corona {

// Waits, in machine cycles.
inline constexpr uint64_t kKeyHeld = 750000;       // 0.15 s
inline constexpr uint64_t kKeyReleased = 1500000;  // 0.3 s
inline constexpr uint64_t kSensorWait = 1500000;   // after each lift or put
inline constexpr uint64_t kEntryPoll = 50000;      // between two checks of an entered move
inline constexpr int kEntryPolls = 600;
inline constexpr uint64_t kAnalysisSettle = 500000;  // after a move taken in ANALYSIS mode
inline constexpr uint64_t kEmptyBoot = 5000008;      // the first second, no piece on the board
inline constexpr uint64_t kPiecesBoot = 15000000;    // 3 s with the pieces
inline constexpr uint64_t kLevelExitSettle = 2500000;
inline constexpr int kLevelSteps = 12;

struct CorKey {
    int row;
    uint8_t value;
};
inline constexpr CorKey kKeySetup{0, 1};
inline constexpr CorKey kKeyLevel{0, 2};
inline constexpr CorKey kKeyPlay{4, 1};
inline constexpr CorKey kKeyColour{4, 2};
inline constexpr CorKey kKeyLevelStep{5, 1};
inline constexpr CorKey kKeyAnalysis{7, 2};
inline constexpr CorKey kKeyModeExit{7, 4};
// Piece keys by piece code (1 pawn .. 6 king): row in the high nibble, value in the low.
inline constexpr uint8_t kPieceKeys[7] = {0, 0x22, 0x32, 0x24, 0x21, 0x31, 0x34};
inline constexpr CorKey piece_key(int piece) {
    return CorKey{kPieceKeys[piece] >> 4, static_cast<uint8_t>(kPieceKeys[piece] & 0x0F)};
}

// Holds the key 0.15 s (the row byte replaced), then releases the row for 0.3 s.
void cor_press(CorKey key);

// One sensor change and its 0.3 s wait.
void cor_set_sensor(int square, bool occupied);

// Flag word of cor_move_piece: press no promotion key.
inline constexpr int kNoPromotionKey = 1;

// Plays the move (legal on `before`) on the sensor board: lifts and puts as a person would,
// the promotion key (knight, bishop, rook) pressed before the piece is put down.
void cor_move_piece(const toolkit::RulesBoard& before, const toolkit::RulesMove& move, int flags);

// Enters the move on the game record's board and checks, every 50,000 cycles 600 times at
// most, that the machine took it: with `playing` 0 (ANALYSIS mode) its board shows the new
// position, with `playing` 1 it searches that position or shows its reply. 1 with the move
// recorded; 0 (journalled, status dump) when it was not taken.
int cor_enter_move(const toolkit::RulesMove& move, int playing);

// 1: the machine is on at level 9999 with the start position and the power-on instantane
// is kept. 0: the reason journalled.
int cor_start();

}  // namespace brisel::corona
