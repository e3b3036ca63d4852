// The Par Excellence's operator actions: a key or square held for 150 ms of machine time and
// released for 350 ms, a move entered on the sensor board (the rook of a castling, the pawn
// taken en passant, the promotion piece), option C (entry for both sides) switched from the
// options display, the firmware's board compared with the FEN's, and the pacing of a search
// (throttle, the preparation's 300 s bound, the scan callback).
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/rules.h"

namespace brisel::parex {

inline constexpr uint64_t kPressHold = 750'000;
inline constexpr uint64_t kPressRelease = 1'750'000;
inline constexpr uint64_t kSettle = 2'500'000;  // 0.5 s after a CLEAR
inline constexpr uint8_t kKeyClear = 0x01;
inline constexpr uint8_t kKeyMove = 0x02;
inline constexpr uint8_t kKeyLevel = 0x10;
inline constexpr uint8_t kKeyOptions = 0x20;  // also the queen; first set-up key
inline constexpr uint8_t kKeySecond = 0x40;   // second set-up key; the promotion query
inline constexpr uint16_t kBoardRam = 0x0080;
inline constexpr uint16_t kPieceList = 0x0320;

// The function key of a promotion piece by its promotion code (2-5); 0 for none.
uint8_t promotion_key(int code);
// The firmware's piece byte of a board piece (1-6, negative Black).
uint8_t piece_byte(int piece);

void parex_press_key(uint8_t code);
void parex_press_square(int square);

// What the presses were, for the tests: a key k as 0x100 + k, a square as its index.
void parex_attach_press_log(std::vector<int>* log);  // null detaches

int parex_set_option_c(int want);
// Enters a move legal on the record's board (before it is recorded).
void parex_move_piece(const toolkit::RulesMove& move);
int parex_check_machine_board();

void parex_throttle();
int parex_preparation_check();
int parex_run_callback();

}  // namespace brisel::parex
