// What the front end reads of the machine: the firmware's own board in RAM (the Victoria
// has no display), the move it made, and a journal dump of LEDs and board when something
// went wrong.
#pragma once

#include "machines/common/board_reader.h"
#include "toolkit/rules.h"

namespace brisel::victoria {

inline constexpr uint16_t kBoardBase = 0x0500;   // square f, r at 0x0500 + 16 r + f
inline constexpr uint16_t kMoveMarker = 0x05FF;  // changes when the firmware moves

// Reads the firmware's board into board->squares (only the 64 squares are written).
// Returns 1 when every square byte is readable, else 0.
int vic_read_machine_board(toolkit::RulesBoard* board);

// 1 with *move set when the machine's board shows the game record's position followed by
// one legal move; else 0.
int vic_read_move(toolkit::RulesMove* move);

// One journal line: the word, the ten LED bytes and the board (or its raw bytes).
void vic_status_dump(const char* word);

using machines::same_squares;

}  // namespace brisel::victoria
