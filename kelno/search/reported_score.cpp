/*
 * Turns internal scores into mate distances, tablebase distances or centipawns, and into a
 * win/draw/loss text. The material count feeds two cubic polynomials that give a and b; centipawns
 * need only a, the text needs both. Nothing is kept between calls.
 */
#include "kelno/search/reported_score.h"

#include <algorithm>
#include <cmath>

#include "kelno/search/position.h"

namespace kelno {

ReportedScore ReportedScore::from_value(Value v, const Position& pos) {
    // The tests run from the highest range down, so their order matters. A score of 31,997 reads
    // as mate in 3 plies, and -31,997 falls through to the last line as -3.
    if (v > value_tablebase) return {value_mate - v, false, mate};
    if (v > value_max_eval) return {value_tablebase - v, true, tablebase};
    if (v >= -value_max_eval) return {value_to_centipawns(v, pos), false, centipawns};
    if (v >= -value_tablebase) return {-value_tablebase - v, false, tablebase};
    return {-value_mate - v, false, mate};
}

int win_rate_material(const Position& pos) {
    auto count = [&](PieceType pt) {
        return pos.piece_count(make_piece(white, pt)) + pos.piece_count(make_piece(black, pt));
    };
    return std::clamp(
        count(pawn) + 3 * count(knight) + 3 * count(bishop) + 5 * count(rook) + 9 * count(queen), 17, 78);
}

std::pair<double, double> win_rate_coefficients(const Position& pos) {
    const double m = win_rate_material(pos) / 58.0;
    const double a = ((-72.32565836 * m + 185.93832038) * m - 144.58862193) * m + 416.44950446;
    const double b = ((83.86794042 * m - 136.06112997) * m + 69.98820887) * m + 47.62901433;
    return {a, b};
}

std::int32_t value_to_centipawns(Value v, const Position& pos) {
    // With 58 points of material a is about 385.5, so a value of 200 reads as 52.
    const double a = win_rate_coefficients(pos).first;
    return std::int32_t(std::round(double(std::int32_t(100 * v)) / a));
}

std::string wdl_per_mille_text(Value v, const Position& pos) {
    const auto [a, b] = win_rate_coefficients(pos);
    const int win = int(1000.0 / (std::exp((a - v) / b) + 1.0) + 0.5);
    const int loss = int(1000.0 / (std::exp((a + v) / b) + 1.0) + 0.5);
    // The draw share is the remainder, which makes the three numbers add up to 1,000.
    return std::to_string(win) + " " + std::to_string(1000 - win - loss) + " " + std::to_string(loss);
}

}  // namespace kelno
