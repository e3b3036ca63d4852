// The time plan of one move: a soft limit that the iterative deepening compares with the
// elapsed time, and a hard limit after which the search is stopped outright. In
// nodes-as-time mode (option nodestime) both count nodes instead of milliseconds.
#pragma once

#include <cstdint>

#include "kelno/search/limits.h"
#include "kelno/search/types.h"

namespace kelno {

class OptionsMap;

class TimeKeeper {
  public:
    // Plans the move from the clock of the side to move. game_time_scale is the game's
    // factor, computed at the first clock search (negative until then) and kept after.
    void plan_move(LimitsType& limits, Colour us, int game_ply, const OptionsMap& options,
                   double& game_time_scale);

    std::int64_t soft_limit() const { return soft_limit_; }
    std::int64_t hard_limit() const { return hard_limit_; }
    std::int64_t start_time() const { return start_time_; }
    bool nodes_as_time() const { return nodes_as_time_; }

    void reset_node_budget() { available_nodes_ = -1; }
    std::int64_t spend_nodes(std::int64_t n);

  private:
    std::int64_t start_time_ = 0;
    std::int64_t soft_limit_ = 0;
    std::int64_t hard_limit_ = 0;
    std::int64_t available_nodes_ = -1;
    bool nodes_as_time_ = false;
};

}  // namespace kelno
