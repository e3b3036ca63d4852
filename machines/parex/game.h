// The Par Excellence's front-end state: the received position (FEN text of 127 characters),
// the front state over its instantane (the game held, the power-on instantane, the store),
// the speed factor, the ROM file path and the search's pacing state.
#pragma once

#include "machines/common/front_state.h"
#include "machines/common/received_position.h"
#include "machines/common/uci_main.h"
#include "machines/parex/instantane.h"
#include "machines/parex/unit_io.h"

namespace brisel::parex {

inline constexpr size_t kParexFenRoom = 128;
using ParexFront = machines::FrontState<ParexInstantane, kParexFenRoom>;
using ParexPosition = machines::BasicReceivedPosition<kParexFenRoom>;

// Pacing and search timing, set by the search and read by the run callback.
struct ParexPace {
    double machine_base;       // machine seconds at the last reset of the pacing
    double real_base;          // real seconds at the same moment
    int preparation_active;    // 1 while the machine's preparation runs
    double preparation_start;  // machine seconds when that search began
    double search_deadline;    // real seconds
};

ParexFront& parex_front();
ParexPosition& parex_received();
double& parex_speed();
machines::RomPath& parex_rom_path();
ParexPace& parex_pace();

// Machine seconds of the current cycle count.
double parex_machine_seconds();

// Back to the state of process start (the store keeps its allocation, emptied).
void parex_front_reset();

}  // namespace brisel::parex
