// Operating the emulated Modena as a person at the board would: its eight keys (bits of
// the key byte, each also a piece key), its pressed sensor board, its display, and the
// firmware's own board in RAM. Every wait is machine time, a run to the current cycle count
// plus a number of cycles.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::modena {

// Keys.
inline constexpr uint8_t kKeyMem = 0x04;      // play mode: the MEM mode ("MEM")
inline constexpr uint8_t kKeyPos = 0x08;      // play mode: the POS mode ("P05")
inline constexpr uint8_t kKeyLevel = 0x10;    // then square a8: level a8 ("LE 8")
inline constexpr uint8_t kKeyKing = 0x20;     // POS mode: until "P05 "
inline constexpr uint8_t kKeyEnt = 0x40;      // starts the search, makes the machine move
inline constexpr uint8_t kKeyConfirm = 0x80;  // leaves the level, the POS steps, the MEM mode

// The piece key of a piece code (1 pawn .. 6 king).
constexpr uint8_t piece_key(int piece) { return static_cast<uint8_t>(1u << (piece - 1)); }

// Waits, in machine cycles.
inline constexpr uint64_t kPressHeld = 838860;       // 0.2 s
inline constexpr uint64_t kPressReleased = 1258291;  // 0.3 s
inline constexpr uint64_t kDisplayPoll = 83886;      // 20 ms
inline constexpr uint64_t kTakenPoll = 41943;        // 10 ms
inline constexpr int kTakenPolls = 300;
inline constexpr uint64_t kTakenSettle = 419430;  // 0.1 s after a move taken in MEM mode

// The firmware's board: rank r, file f at 0x0215 + 10 r + f.
inline constexpr uint16_t kBoardBase = 0x0215;

// The piece code (+ White, - Black, 0 empty) of a firmware board byte; false when invalid.
bool mod_board_code(uint8_t byte, int8_t* code);

// 1 as soon as the display begins with text, 0 once limit_ms of machine time passed.
int mod_wait_afficheur(const char* text, double limit_ms);

// Fills the 64 squares of board from the firmware's board (side, castling and en passant
// untouched). 0 at the first invalid byte (squares before it written), else 1.
int mod_read_machine_board(toolkit::RulesBoard* board);

// True when the firmware's board is valid and holds the squares of expected.
bool mod_board_is(const toolkit::RulesBoard& expected);

// The move the display shows, as a legal move of the game's position (the promotion piece
// read from the firmware's board at the destination). 1 with the move.
int mod_read_move(toolkit::RulesMove* move);

void mod_press_key(uint8_t key);
void mod_press_square(int square);

// Carries the move out on the sensor board; machine_move 1 for the machine's own move
// (the promotion confirmed by the to square again), 0 for its opponent's (the piece key).
void mod_move_piece(const toolkit::RulesBoard& before, const toolkit::RulesMove& move, int machine_move);

// Enters a move of the opponent and waits until the machine took it (MEM mode: its board;
// play mode: its display); 1 with the move recorded in the game.
int mod_enter_move(const toolkit::RulesMove& move, int play_mode);

// One journal line with the display and the firmware's board (raw rows when invalid).
void mod_status_dump(const char* label);

}  // namespace brisel::modena
