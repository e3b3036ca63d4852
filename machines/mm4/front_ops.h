// Operating the emulated MM IV as a person at the board would: its keys (row * 8 + bit), its
// sensor board with the square LEDs, its display, and the firmware's own board in RAM.
// Every wait is machine time, a run to the current cycle count plus a number of cycles.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::mm4 {

// Key codes.
inline constexpr int kKeyExit = 0;   // leaves the edit and the POS modes
inline constexpr int kKeyPos = 1;    // position set-up mode ("P05")
inline constexpr int kKeyEdit = 2;   // edit mode: moves of both sides, no reply
inline constexpr int kKeyShow = 3;   // before number key 1: the promotion display
inline constexpr int kKeyLevel = 4;  // level display ("LE 1" at power-on)
inline constexpr int kKeyEnt = 5;    // confirms, starts the search, forces the move
inline constexpr int kKeyWhite = 6;
inline constexpr int kKeyBlack = 7;
// Number keys 1 to 8 (file, rank, piece 1 P .. 6 K), by number.
inline constexpr int kNumberKey[9] = {-1, 11, 13, 14, 15, 8, 9, 10, 12};
// Promotion keys by promotion code: N 13, B 14, R 15, Q 8.
inline constexpr int kPromotionKey[6] = {-1, -1, 13, 14, 15, 8};

// Waits, in machine cycles.
inline constexpr uint64_t kKeyHeld = 589824;      // 0.12 s
inline constexpr uint64_t kKeyReleased = 737280;  // 0.15 s
inline constexpr uint64_t kLedPoll = 49152;       // 10 ms
inline constexpr int kLedPolls = 200;
inline constexpr uint64_t kPieceStep = 1966080;      // 0.4 s
inline constexpr uint64_t kPromotionPause = 983040;  // 0.2 s
inline constexpr uint64_t kTakenPoll = 49152;        // 10 ms
inline constexpr int kTakenPolls = 300;
inline constexpr uint64_t kTakenSettle = 983040;  // 0.2 s

// The firmware's board: file f, rank r at 0x0416 + 10 f + r; 0 empty, 1-6 white, 7-12 black.
inline constexpr uint16_t kBoardBase = 0x0416;

// Display modes of mm4_enter_move.
inline constexpr int kTakenByBoard = 0;    // edit mode: the firmware's board shows the move
inline constexpr int kTakenByDisplay = 1;  // the machine answers: its display changes

// Fills the 64 squares of board from the firmware's board (side, castling and en passant
// untouched). 0 at the first byte above 12 (squares already written stay written), else 1.
int mm4_read_machine_board(toolkit::RulesBoard* board);

// The sensors from the 64 squares of a board.
void mm4_set_sensors(const toolkit::RulesBoard& board);

// Holds the key 0.12 s (ORed into its row), then clears the whole row for 0.15 s.
void mm4_press_key(int key_code);

// Plays the move (legal in the game record's board) on the sensor board by hand: lift,
// wait for the from-square LED, then put down as the move's kind asks.
void mm4_move_piece(const toolkit::RulesMove& move);

// Enters the move and checks that the machine took it (display mode above); on success
// the move is recorded in the game record and 1 returned.
int mm4_enter_move(const toolkit::RulesMove& move, int display_mode);

// The machine's move read from the display ("E2E4"), with its promotion piece read from
// the promotion display, checked against the legal moves of the game record's board.
int mm4_read_move(toolkit::RulesMove* move);

// One journal line with the display, the side-to-move LEDs and the firmware's board.
void mm4_status_dump(const char* label);

// True when the 64 squares of the two boards are equal.
bool mm4_same_squares(const toolkit::RulesBoard& a, const toolkit::RulesBoard& b);

}  // namespace brisel::mm4
