// The Corona's eyes: its two LCD rows, the firmware's board, state byte and principal
// variation in RAM, the move it shows, and the status line of the journal.
#pragma once

#include <cstdint>

#include "machines/common/info_line.h"
#include "toolkit/rules.h"

namespace brisel::corona {

inline constexpr uint16_t kBoardBase = 0x0208;  // + 16 x file + rank: the firmware's board
inline constexpr uint16_t kStateByte = 0x09CB;  // 0x80-0xBF searching, 0xC0 showing its move
inline constexpr uint16_t kScoreWord = 0x09CC;  // high byte first
inline constexpr uint16_t kDepthByte = 0x09CE;  // search depth minus 1
inline constexpr uint16_t kPvBase = 0x09D0;     // 12 entries of from, to, unused
inline constexpr int kPvEntries = 12;
inline constexpr uint8_t kShowsMove = 0xC0;

inline constexpr int kRowRoom = 5;  // four characters and a NUL

// A firmware square (file x 16 + rank) as a board index, or -1 when it is not a square.
inline int cor_square_index(uint8_t square) {
    return (square & 0x88) != 0 ? -1 : (square & 7) * 8 + (square >> 4);
}

// The two LCD rows through the 38-pattern table ("?" for an unknown pattern).
void cor_read_afficheur(char (&row1)[kRowRoom], char (&row2)[kRowRoom]);

// Fills the 64 squares from the firmware's board (side, castling and en passant untouched);
// 0 at the first byte that is not a piece code.
int cor_read_machine_board(toolkit::RulesBoard* board);

// True when the firmware's board reads and equals the board on all 64 squares.
bool cor_board_is(const toolkit::RulesBoard& board);

// 1 when the machine searches the position of `board`: state 0x80-0xBF and the first PV
// entry a square holding a piece of the side to move.
int cor_is_thinking(const toolkit::RulesBoard& board);

// 2 for a castling text (*from = 2 king side, 3 queen side), 1 for coordinates in either
// case (*from, *to board indexes), 0 otherwise.
int cor_parse_move_text(const char* text, int* from, int* to);

// The move the machine shows (state byte exactly 0xC0, LCD row 2 first, then row 1), as a
// legal move of `board`; 1 when found.
int cor_read_move_on(const toolkit::RulesBoard& board, toolkit::RulesMove* move);
// The same on the game record's board.
int cor_read_move(toolkit::RulesMove* move);

// The search's info record on `board` from RAM: depth byte + 1; the score word v (high byte
// first) as (v - 0x8000) x 100 / 128 centipawns, halves away from zero, from the mover's
// side, when 0x4181 <= v <= 0xBE7F; the PV entries up to the first that is no square or no
// legal move (a promotion taken as the queen's).
void cor_read_info(const toolkit::RulesBoard& board, machines::InfoRecord* record);

// One journal line: the label, both LCD rows, the state byte and the firmware's board.
void cor_status_dump(const char* label);

}  // namespace brisel::corona
