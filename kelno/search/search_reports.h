// What the search tells the outside world: four listeners that the engine owner installs.
// Texts are views valid only during the listener call.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "kelno/search/reported_score.h"

namespace kelno {

struct InfoShort {
    std::int32_t depth;
    ReportedScore score;
};

struct InfoFull : InfoShort {
    std::int32_t sel_depth;
    std::uint64_t multipv;
    std::string_view wdl;
    std::string_view bound;
    std::uint64_t time_ms;
    std::uint64_t nodes;
    std::uint64_t nps;
    std::uint64_t tb_hits;
    std::string_view pv;
    std::int32_t hashfull;
};

struct InfoIteration {
    std::int32_t depth;
    std::string_view current_move;
    std::uint64_t current_move_number;
};

struct UpdateContext {
    std::function<void(const InfoShort&)> on_no_moves;
    std::function<void(const InfoFull&)> on_full_info;
    std::function<void(const InfoIteration&)> on_iteration;
    std::function<void(std::string_view best_move, std::string_view ponder)> on_best_move;
};

}  // namespace kelno
