// Two features that change what the search reports without changing how it searches:
// the strength handicap, and the tablebase extension of a winning or losing PV.
#pragma once

#include <vector>

#include "kelno/search/limits.h"
#include "kelno/search/root_move.h"

namespace kelno {

class OptionsMap;
class Position;
struct TablebaseProbes;

class SkillHandicap {
  public:
    // The level from "Skill Level", "UCI_LimitStrength" and "UCI_Elo"; on below 20.
    explicit SkillHandicap(const OptionsMap& options);
    SkillHandicap(double level) : level_(level) {}

    bool enabled() const { return level_ < 20.0; }
    double level() const { return level_; }
    // The iteration at which the move is picked.
    bool time_to_pick(int depth) const { return depth == int(level_) + 1; }
    // Picks among the first multipv root moves (sorted, at least one) with a random push.
    PackedMove pick_move(const std::vector<RootMove>& root_moves, std::size_t multipv);
    PackedMove picked_move() const { return picked_; }

  private:
    double level_;
    PackedMove picked_ = PackedMove::none();
};

// Replaces the tail of a tablebase-scored PV by a line walked through the tablebases; the
// position is handed back unchanged. May set value to 0 when the line ends in a draw.
void syzygy_extend_pv(const OptionsMap& options, const LimitsType& limits, Position& pos, RootMove& root_move,
                      Value& value, const TablebaseProbes& probes);

}  // namespace kelno
