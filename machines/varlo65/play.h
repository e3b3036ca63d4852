// The road of one "go" on the machine, after the received position was checked: bringing
// the game onto the machine (one new move on the sensors, the start position at once, or a
// fresh power-on with the POS set-up and the moves through MEM), the paced search with its
// info lines, the forcing ENT at the budget or on "stop", the shown move read, carried out
// on the sensors and recorded, and the one-ply safety fallback.
#pragma once

#include <cstdint>

#include "toolkit/rules.h"

namespace brisel::varlo65 {

inline constexpr uint64_t kStateWaitStep = 0x6000;
inline constexpr int kStateWaitTries = 100;
inline constexpr uint64_t kFreshStartLimit = 17694719999ULL;  // last count below 3,600 s
inline constexpr uint64_t kSearchSlice = 0x18000;
inline constexpr int kSearchStartTries = 20;
inline constexpr int kAfterMoveTries = 200;
inline constexpr double kForcedLimit = 30.0;  // machine seconds after the forcing ENT
inline constexpr double kKeepAlive = 1.0;     // real seconds between info lines

// What a "go" gives the road: the received position before and after its moves, its legal
// moves, the budget in seconds and the receipt time (real seconds).
struct VarloGo {
    toolkit::RulesBoard setup_board;
    toolkit::RulesBoard board;
    toolkit::RulesMove legal[toolkit::rules_move_list_room];
    int legal_count;
    double budget;
    double t0;
};

enum class SetUp {
    kSearchingAfterEnt,
    kSearchingOnItsOwn,
    kFailed,
};

// Brings the received game onto the machine, the cheapest way the state allows.
SetUp varlo_set_up(const VarloGo& go);

// The search, from a machine told to search, and its answer: 1 with the machine's move
// (carried out and recorded), 0 when the fallback must answer.
int varlo_search(const VarloGo& go, toolkit::RulesMove* move);

// Waits up to `tries` runs of 24,576 cycles for the state byte to be `wanted`, testing it
// before each run and once after the last. True when it came.
bool varlo_wait_state(int wanted, int tries);

}  // namespace brisel::varlo65
