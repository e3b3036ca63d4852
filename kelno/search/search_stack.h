// One entry of the search stack per ply of the line being searched.
#pragma once

#include <cstdint>

#include "kelno/search/history.h"
#include "kelno/search/score.h"
#include "kelno/search/types.h"

namespace kelno {

struct SearchStackEntry {
    PackedMove* pv;                        // the node's PV array (PV nodes), else null
    PieceSquareStats* continuation_table;  // reply statistics of the move made here
    PieceSquareStats* continuation_correction_table;
    std::int32_t ply;
    PackedMove played_move;    // none, the null move, or the move searched
    PackedMove excluded_move;  // left out by the singular search
    Value static_score;
    std::int32_t history_score;
    std::int32_t moves_seen;
    bool in_check;
    bool on_pv_line;
    bool table_hit;
    std::int32_t cutoff_count;
    std::int32_t reduction_applied;
};

// The stack of one iterative-deepening call: entries -7 .. 248, entry 0 being the root.
inline constexpr int stack_sentinels = 7;
inline constexpr int stack_entries = 256;

}  // namespace kelno
