// Operating the emulated Amsterdam as a person would: its keys, the pieces on its sensor
// board, whole moves, the four-character LCD read as text, and the firmware's own board
// read out of RAM. Every action takes machine time, through ams_pace.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::amsterdam {

inline constexpr int kKeyEnt = 5;
inline constexpr int kKeyPos = 1;
inline constexpr int kKeyReplay = 3;
inline constexpr int kKeyLeave = 4;
inline constexpr int kKeyBlack = 14;
inline constexpr int kKeyWhite = 15;
inline constexpr uint32_t kBoardAddress = 0xFFC000;
inline constexpr uint32_t kDepthAddress = 0xFFC070;
inline constexpr uint32_t kLevelAddress = 0xFFDE14;

// Key of a file or rank index 0-7, and of a piece code 1-6.
inline constexpr int kSquareKey[8] = {8, 9, 10, 11, 12, 13, 6, 7};
inline constexpr int kPieceKey[7] = {0, 9, 10, 11, 12, 13, 6};

// The character of a seven-segment code (bits 0-6); "~" for a code without one.
char ams_segment_char(uint32_t code);
// The LCD's four characters and a NUL (the register complemented while the inversion latch
// is set). The points never take part.
void ams_lcd_text(char text[5]);
// The raw register as the display shows it (complemented while the latch is set).
uint32_t ams_lcd_shown_register();

// The firmware's board as 64 RulesBoard codes (a1 first); 0 when a byte is unreadable.
int ams_read_machine_board(int8_t squares[64]);
// 0: the firmware's board is unreadable or equals the game record's; 1 with *found set: it
// equals the record's board after the first such move of the list; -1: none.
int ams_board_differs(const toolkit::RulesMove* moves, int count, toolkit::RulesMove* found);
// 1 when the firmware's board equals the record's, or one of its legal moves further.
int ams_board_matches();
void ams_board_dump(const char* label);

void ams_set_sensors(const int8_t squares[64]);
void ams_press_key(int key);
void ams_lift_piece(int square);
void ams_place_piece(int square);
// Plays the move (legal on `before`) on the sensors; with answer_promotion, also answers the
// machine's request for the promotion piece.
void ams_enter_move(const int8_t before[64], const toolkit::RulesMove& move, int answer_promotion);

}  // namespace brisel::amsterdam
