// The front end's hand on the machine: the key matrix (two rows of eight keys) and the
// sensor board. A key press holds the key 294,912 cycles and releases its whole row for as
// long; a move on the sensor board is a sequence of lifts and puts with a run of 196,608
// cycles after each step; a move entered is watched until the firmware's own bytes show it
// was taken, then recorded in the unit's game record.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::varlo65 {

// Key codes: row code >> 3, column code & 7.
enum VarloKey : int {
    kKeyLeave = 0,  // leave MEM or POS
    kKeyPos = 1,
    kKeyMem = 2,
    kKeyLevel = 4,
    kKeyEnt = 5,
    kKeyWhite = 6,
    kKeyBlack = 7,
};

inline constexpr uint64_t kKeyHold = 0x48000;    // held, then released as long
inline constexpr uint64_t kBoardStep = 0x30000;  // after each lift or put
inline constexpr uint64_t kWatchStep = 0x6000;   // one watching run
inline constexpr int kWatchSteps = 600;

// White; the keys of pawn, knight, bishop, rook, queen, king, which are also the file keys
// a-h and the rank keys 1-8 by entry 1 + file or 1 + rank; Black.
inline constexpr int kKeyCodes[10] = {6, 11, 13, 14, 15, 8, 9, 10, 12, 7};
// By promotion code: knight 13, bishop 14, rook 15, queen 8.
inline constexpr int kPromotionKeys[6] = {0, 0, 13, 14, 15, 8};

void varlo_press_key(int key);

// The sensor bytes show the squares' occupancy (byte r = rank r + 1, bit f = file f).
void varlo_set_sensors(const int8_t squares[64]);

// Plays a move on the sensor board, running the machine after each step: en passant (the
// taken pawn lifted before the pawn is put down), capture, castling (four changes, one
// run), plain move.
void varlo_move_piece(const toolkit::RulesBoard& board, int from, int to);

// Enters a move legal on the record's board: played on the sensors, the promotion piece
// given when the machine asks for it (state 5), watched until the side byte changes (or,
// from the idle state, the state byte goes to 1 or 2). 1: taken and recorded; 0: not
// taken, journalled, the record unchanged.
int varlo_enter_move(const toolkit::RulesMove& move);

}  // namespace brisel::varlo65
