/*
 * Weighs the material on the board, feeds it through two cubic polynomials and divides a score by
 * the first result to express it in centipawns. The same internal value therefore reads
 * differently as pieces leave the board.
 */
#include "kelno/eval/score_scale.h"

#include <algorithm>
#include <cmath>

namespace Kelno::Eval {

int win_rate_material(const kelno::Position& pos) {
    using namespace kelno;
    const int material = pos.piece_count(white_pawn) + pos.piece_count(black_pawn) +
                         3 * (pos.piece_count(white_knight) + pos.piece_count(black_knight)) +
                         3 * (pos.piece_count(white_bishop) + pos.piece_count(black_bishop)) +
                         5 * (pos.piece_count(white_rook) + pos.piece_count(black_rook)) +
                         9 * (pos.piece_count(white_queen) + pos.piece_count(black_queen));
    // The full starting set counts 16 + 12 + 12 + 20 + 18 = 78; extra queens cannot push the
    // polynomials beyond that.
    return std::clamp(material, 17, 78);
}

std::pair<double, double> win_rate_coefficients(const kelno::Position& pos) {
    const double m = win_rate_material(pos) / 58.0;
    // At material 58, m is 1 and a is the plain sum of the coefficients, about 385.47.
    const double a = ((-72.32565836 * m + 185.93832038) * m - 144.58862193) * m + 416.44950446;
    const double b = ((83.86794042 * m - 136.06112997) * m + 69.98820887) * m + 47.62901433;
    return {a, b};
}

std::int32_t value_to_centipawns(std::int32_t value, const kelno::Position& pos) {
    const double a = win_rate_coefficients(pos).first;
    // The unsigned product wraps on overflow, where a signed one would be undefined.
    const std::int32_t scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 100u);
    return static_cast<std::int32_t>(std::round(static_cast<double>(scaled) / a));
}

}  // namespace Kelno::Eval
