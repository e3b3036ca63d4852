// The limits of one search: how long, how deep, and over which root moves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelno {

struct LimitsType {
    std::vector<std::string> searchmoves;  // UCI texts the root is restricted to; empty for all
    std::array<std::int64_t, 2> time{};    // remaining clock time in ms, White then Black
    std::array<std::int64_t, 2> inc{};     // increment per move in ms
    std::int64_t nodes_per_ms = 0;         // set by the time plan when nodes count as time
    std::int64_t movetime = 0;             // fixed search time in ms; 0 for none
    std::int64_t start_time = 0;           // steady-clock ms at which the search was requested
    std::int32_t movestogo = 0;
    std::int32_t depth = 0;
    std::int32_t mate = 0;
    std::int32_t perft = 0;
    std::int32_t infinite = 0;
    std::uint64_t nodes = 0;
    bool ponder_mode = false;

    bool uses_time_management() const { return time[0] != 0 || time[1] != 0; }
};

}  // namespace kelno
