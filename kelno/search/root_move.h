// One root move of a search with what the iterations learned about it.
#pragma once

#include <cstdint>
#include <vector>

#include "kelno/search/score.h"
#include "kelno/search/types.h"

namespace kelno {

class Position;
class TranspositionTable;

inline constexpr std::int32_t no_mean_squared_score = -1024064001;  // -32,001 x 32,001

struct RootMove {
    explicit RootMove(PackedMove m) : pv{m} {}

    std::uint64_t effort = 0;
    Value score = -value_infinite;
    Value previous_score = -value_infinite;
    Value average_score = -value_infinite;
    std::int32_t mean_squared_score = no_mean_squared_score;
    Value reported_score = -value_infinite;
    bool score_is_lowerbound = false;
    bool score_is_upperbound = false;
    std::int32_t sel_depth = 0;
    std::int32_t tb_rank = 0;
    Value tb_score = 0;
    std::vector<PackedMove> pv;

    bool operator==(PackedMove m) const { return pv[0] == m; }

    // Appends a second PV move from the table; the position is handed back unchanged.
    bool add_ponder_from_table(const TranspositionTable& table, Position& pos);
};

// The root-move order: higher score first, then higher previous score.
inline bool root_move_before(const RootMove& a, const RootMove& b) {
    return a.score != b.score ? a.score > b.score : a.previous_score > b.previous_score;
}

}  // namespace kelno
