// The search on the machine and the reading of its move: info lines from the firmware's
// depth, principal variation and evaluation in RAM, the deadline and "stop" watched every
// 25 ms of machine time, MOVE to force the move, and the move read from the LEDs (from, to,
// the castling or en-passant squares it asks for, the promotion piece it answers).
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::parex {

inline constexpr uint16_t kDepthByte = 0x00BD;
inline constexpr uint16_t kPvFrom = 0x06A0;
inline constexpr uint16_t kPvTo = 0x0715;
inline constexpr int kPvMoves = 20;
inline constexpr uint16_t kEvalHigh = 0x0360;
inline constexpr uint16_t kEvalLow = 0x0340;
inline constexpr uint16_t kEval2High = 0x00DC;
inline constexpr uint16_t kEval2Low = 0x00DD;
inline constexpr double kForcedMachineSeconds = 120.0;
inline constexpr double kForcedRealSeconds = 2.0;

struct SearchStart {
    uint64_t nodes;
    double real;  // the time node rates are measured from
};

struct SearchInfo {
    int depth;
    int has_score;
    int score;
    int pv_count;
    char pv[kPvMoves][6];
};

// The score of an evaluation word (1/256 pawn, 0x8000 = 0): true when within 19,999 of
// 0x8000, with the centipawns rounded half away from zero.
bool parex_eval_cp(unsigned word, int* cp);

// The search data in RAM on a board (the position when the search began); depth 0 = none.
SearchInfo parex_read_search(const toolkit::RulesBoard& board);

int parex_search(SearchStart start, int preparation, double budget_s, double go_time_s,
                 const toolkit::RulesMove* legal, int legal_count, toolkit::RulesMove* out);

}  // namespace brisel::parex
