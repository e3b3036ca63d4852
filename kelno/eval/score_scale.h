// The reports' centipawn scale: an internal value of `a` (the win-rate model's 50 % point for
// the position's material) reads as 100 centipawns.
#pragma once

#include <cstdint>
#include <utility>

#include "kelno/search/position.h"

namespace Kelno::Eval {

// Pawns + 3 x minor pieces + 5 x rooks + 9 x queens of both colours, clamped to 17..78.
int win_rate_material(const kelno::Position& pos);

// The coefficients (a, b) of the win-rate model for the position's material.
std::pair<double, double> win_rate_coefficients(const kelno::Position& pos);

// round(100 x v / a), halves away from zero.
std::int32_t value_to_centipawns(std::int32_t value, const kelno::Position& pos);

}  // namespace Kelno::Eval
