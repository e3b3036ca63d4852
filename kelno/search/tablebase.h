// The search's hooks into the endgame tablebases. The probing itself belongs to the
// engine shell, which installs its functions here; until then the dormant ones stand:
// no position is covered, and every probe fails.
#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

#include "kelno/search/root_move.h"

namespace kelno {

class OptionsMap;
class Position;

struct TablebaseRootConfig {
    int cardinality = 0;
    bool root_in_tablebases = false;
    bool use_rule50 = false;
    int probe_depth = 0;
};

struct TablebaseProbes {
    // Win/draw/loss of the side to move (-2..2); *status is 0 when no table answers.
    using WdlLookup = int (*)(Position& pos, int* status);
    // Ranks the root moves (stable sort by rank) when the position is covered.
    using RootOrdering = TablebaseRootConfig (*)(const OptionsMap& options, Position& pos,
                                                 std::vector<RootMove>& root_moves, bool rank_by_dtz,
                                                 const std::function<bool()>& time_abort);

    WdlLookup wdl_lookup = dormant_wdl_lookup;
    RootOrdering order_root_moves = dormant_order_root_moves;

    static int dormant_wdl_lookup(Position&, int* status) {
        *status = 0;
        return 0;
    }
    static TablebaseRootConfig dormant_order_root_moves(const OptionsMap&, Position&, std::vector<RootMove>&,
                                                        bool, const std::function<bool()>&) {
        return {};
    }
};

// The board text's tablebase lines, written by print_position_board when set; the engine
// shell installs them together with its probes.
using TablebaseBoardLines = void (*)(std::ostream& out, const Position& pos);
extern TablebaseBoardLines tablebase_board_lines;

}  // namespace kelno
