// The Forte A's search and move read-out: runs the machine in polls, reports depth, score,
// PV and node counts from its RAM, paces it by the speed factor, forces its move with Go at
// the deadline or on "stop", reads the move from display and LEDs, carries it out on the
// sensors and records it.
#pragma once

#include <cstdint>

#include "machines/fortea/play.h"
#include "toolkit/rules.h"

namespace brisel::fortea {

inline constexpr uint16_t kDepthByte = 0x09EB;
inline constexpr uint16_t kScoreWord = 0x09AD;  // high byte first, value - 0x8000 in 1/256 pawn
inline constexpr uint16_t kPvBytes = 0x0725;    // up to 10 pairs of 0x88 squares counted from rank 8
inline constexpr int kPvPairs = 10;
inline constexpr double kGiveUpMachineSeconds = 5.0;

FaReference fa_reference_bytes();

// Centipawns of a score word, when it lies in 0x8000 +- 19,999 (else false).
bool fa_score_cp(unsigned word, int* cp);

// The piece of the machine's own promotion, from the display it shows once the from-square
// is pressed: "pro", then (after blanks) the piece letter q, r, b or n, as for a promotion
// played on its board. The promotion code (5, 4, 3, 2), or 0 when the display holds none
// there (the move fields' file letters never count: a b-file move names no bishop).
int fa_promotion_piece(const char* display);

// 1 with the move (also recorded); 2 when no move came (game held and store emptied).
int fa_search(double budget_s, double go_time_s, toolkit::RulesMove* out, const FaReference& reference);

}  // namespace brisel::fortea
