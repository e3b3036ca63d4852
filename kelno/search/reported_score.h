// Scores in the form the search reports them: mate distance, tablebase distance or
// centipawns, and the win/draw/loss estimate.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "kelno/search/score.h"

namespace kelno {

class Position;

struct ReportedScore {
    enum Kind : std::uint8_t { mate = 0, tablebase = 1, centipawns = 2 };

    std::int32_t value;  // plies for mate and tablebase scores, centipawns otherwise
    bool tablebase_win;  // tablebase kind only
    std::uint8_t kind;

    static ReportedScore from_value(Value v, const Position& pos);
};

// The win-rate model, the one the reports, the WDL text and the evaluation breakdown all
// read: its material count is pawns + 3 x minor pieces + 5 x rooks + 9 x queens of both
// colours, clamped to 17..78; (a, b) follow from it, and an internal value of a reads as
// 100 centipawns.
int win_rate_material(const Position& pos);
// The win-rate model's (a, b) for the material on the board.
std::pair<double, double> win_rate_coefficients(const Position& pos);
// round(100 x v / a), halves away from zero.
std::int32_t value_to_centipawns(Value v, const Position& pos);
// "win draw loss" in per mille.
std::string wdl_per_mille_text(Value v, const Position& pos);

}  // namespace kelno
