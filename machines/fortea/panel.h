// Operating the emulated Forte A as a person at the board would: pressing keys and
// squares (each a hold and a release while the machine runs), and reading what it shows:
// the ten display characters, the board LEDs and the firmware's own board in RAM. On top of
// them: playing a move on the sensors, entering a move and checking that the machine took
// it, and reading the move the machine shows. Machine time only: nothing here sleeps.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::fortea {

// Firmware RAM the front end reads.
inline constexpr uint16_t kDisplay = 0x0C20;    // ten characters
inline constexpr uint16_t kMoveTaken = 0x0229;  // changes when a played move was accepted
inline constexpr uint16_t kBoardBase = 0x0300;  // rank k at 0x0300 + 16 (8 - k), files a-h

// Key codes (column = code >> 1, row = code & 1).
inline constexpr int kKeyBoot = 0;
inline constexpr int kKeyReferee = 1;  // also the king in set-up
inline constexpr int kKeySetUp = 2;
inline constexpr int kKeyColour = 4;
inline constexpr int kKeyClearBoard = 6;
inline constexpr int kKeyLevel = 7;  // also the knight
inline constexpr int kKeyBlackToMove = 12;
inline constexpr int kKeyLevelMenu = 13;
inline constexpr int kKeyGo = 14;

// Waits, in cycles.
inline constexpr uint64_t kKeyHold = 1'500'000;
inline constexpr uint64_t kKeyRelease = 1'500'000;
inline constexpr uint64_t kSquareHold = 2'000'000;
inline constexpr uint64_t kSquareRelease = 1'500'000;
inline constexpr uint64_t kTakenWait = 500'000;
inline constexpr int kTakenChecks = 30;
inline constexpr int kLedTries = 15;

// Piece key of a RulesBoard piece kind (1 pawn .. 6 king) and promotion key of a code.
int fa_piece_key(int kind);

void fa_press_key(int code);
void fa_press_square(int square);

// Every key and square press, in order, while a log is attached (the tests' view of what
// the front end did at the board): keys as 100 + code, squares as 0-63.
struct FaPressLog {
    static constexpr int kRoom = 512;
    int entries[kRoom];
    int count;
};
void fa_attach_press_log(FaPressLog* log);  // null detaches

// The ten display characters and a NUL, bit 7 dropped: 0-9 digits, 10 a blank,
// 0x20-0x7E themselves, anything else "?". Does not run the machine.
void fa_read_ecran(char text[11]);

// The firmware's board in RulesBoard order and coding; 0 at the first invalid byte (the
// squares before it filled), 1 when all 64 were read.
int fa_read_machine_board(int8_t squares[64]);

// Runs `ms` of machine time on cleared LED accumulators; the one lit square (0-63), -1 when
// none, -2 when the LEDs name no single square. With `trait`, the side-to-move LEDs.
int fa_lit_square(double ms, uint8_t* trait);

// 1 with the machine's move when the display shows a legal move of the game record's side
// to move whose from-square is the single lit LED (promotions read as queen); else 0.
int fa_read_move(toolkit::RulesMove* move);

// One journal line: display, lit LED, side LEDs and the firmware's board.
void fa_status_dump(const char* label);

// Plays the move on the sensors (with the castling rook, the pawn taken en passant and,
// unless bit 0 of wait is set, the promotion key). With bit 0 of wait set every square
// waits for its LED first; otherwise only the third and fourth.
void fa_move_piece(const toolkit::RulesBoard& before, const toolkit::RulesMove& move, int wait);

// Plays the move and waits until the machine took it (taken_check: the move-taken byte
// changed; otherwise the firmware's board shows the move). 1 when taken, then recorded.
int fa_enter_move(const toolkit::RulesMove& move, int taken_check);

// True when the 64 squares are those of the board.
bool fa_same_squares(const int8_t squares[64], const toolkit::RulesBoard& board);

}  // namespace brisel::fortea
