// The firmware's RAM variables that the front end reads (it never writes firmware RAM),
// and the three readings built on them: is the firmware's board the expected position,
// the search information with its principal variation checked move by move, and the UCI
// score text of a firmware score.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::varlo65 {

inline constexpr uint16_t kRamCastling = 214;   // castling rights, the RulesBoard bits
inline constexpr uint16_t kRamDepth = 512;      // depth of the last completed iteration
inline constexpr uint16_t kRamScore = 513;      // signed 16-bit, low byte first
inline constexpr uint16_t kRamState = 518;      // etat: 0 idle, 1 thinking, 2 move shown, ...
inline constexpr uint16_t kRamSide = 519;       // 0 White to move, 8 Black
inline constexpr uint16_t kRamPvLength = 520;   // moves in the PV area
inline constexpr uint16_t kRamPv = 521;         // 8 pairs (from, to) in 0x88 form
inline constexpr uint16_t kRamSignature = 537;  // "V65"
inline constexpr uint16_t kRamVersion = 540;    // 20 in the built-in ROM
inline constexpr uint16_t kRamLevel = 541;      // 9 is the analysis level
inline constexpr uint16_t kRamShownFrom = 542;  // shown move, 0x88 form
inline constexpr uint16_t kRamShownTo = 543;
inline constexpr uint16_t kRamShownPromotion = 544;  // RulesMove promotion code
inline constexpr uint16_t kRamBoard = 0x0300;        // 0x88 board: 1-6 White, 9-14 Black
inline constexpr uint16_t kRamNodes = 0x16D8;        // unsigned 32-bit, low byte first

// The values of the state byte.
enum VarloState : int {
    kStateIdle = 0,
    kStateThinking = 1,
    kStateShown = 2,
    kStateEdit = 3,
    kStateSetUp = 4,
    kStatePromotion = 5,
};

inline constexpr int kPvRoom = 8;

struct VarloPv {
    int32_t depth;
    int32_t score;
    int32_t count;  // PV moves kept, 0 to 8
    char moves[kPvRoom][6];
};

uint8_t varlo_ram(uint16_t address);
int varlo_state();
int varlo_side_byte();
uint32_t varlo_nodes();

// 1 when the firmware's board and side byte are the board's squares and side to move.
int varlo_board_matches(const toolkit::RulesBoard& board);

// Fills pv (cleared first): depth, score and the PV moves legal in turn from `board`, cut at
// the first that is not (a move not found is tried again as a queen promotion). Returns 1
// when at least one move was kept.
int varlo_read_pv(VarloPv* pv, const toolkit::RulesBoard& board);

// Writes " score cp %d" or " score mate %d" at *cursor (the caller gives room for 32
// characters) and moves the cursor past it. Beyond +-29,900 the score is a mate: its
// distance is (30,001 - |s|) / 2 moves, at least 1.
void varlo_score_text(char** cursor, int score);

// A 0x88 byte as a RulesBoard square; -1 when it is no square ((b & 0x88) != 0).
inline int square_of_0x88(uint8_t b) { return (b & 0x88) != 0 ? -1 : (b & 7) + 8 * (b >> 4); }

}  // namespace brisel::varlo65
