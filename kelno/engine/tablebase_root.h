// Ranking of the root moves by the tablebases before a search, which also tells the search
// whether and how far to probe; and the installation of the probes into the search.
#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

#include "kelno/search/root_move.h"
#include "kelno/search/tablebase.h"

namespace kelno {
class OptionsMap;
class Position;
class ThreadPool;
}  // namespace kelno

namespace kelno::Tablebases {

// Indexed by a WdlScore + 2.
inline constexpr int WdlRootRank[5] = {-262144, -262043, 0, 262043, 262144};
inline constexpr int WdlRootScore[5] = {-31753, -2, 0, 2, 31753};

bool tablebase_root_dtz_rank(Position& pos, std::vector<RootMove>& moves, bool rule50, bool rank_dtz,
                             const std::function<bool()>& time_abort);
bool tablebase_root_wdl_rank(Position& pos, std::vector<RootMove>& moves, bool rule50);

TablebaseRootConfig tablebase_order_root_moves(
    const OptionsMap& options, Position& pos, std::vector<RootMove>& moves, bool rank_dtz,
    const std::function<bool()>& time_abort = [] { return false; });

// The board text's two tablebase lines, written when the position is covered.
void write_board_tablebase_lines(std::ostream& out, const Position& pos);

// The probes as the search calls them.
TablebaseProbes installed_probes();

}  // namespace kelno::Tablebases
