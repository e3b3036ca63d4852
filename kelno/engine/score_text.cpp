#include "kelno/engine/score_text.h"

#include <cmath>

#include "kelno/search/position.h"

namespace kelno {

namespace {

constexpr int mate_value = 32000;
constexpr int tablebase_value = 31753;
constexpr int largest_ordinary_value = 31506;

}  // namespace

ReportedScore ReportedScore::from_value(int v, const Position& pos) {
    ReportedScore score;
    if (v > largest_ordinary_value || v < -largest_ordinary_value) {
        if (v > tablebase_value) {
            score.kind = mate;
            score.value = mate_value - v;
        } else if (v < -tablebase_value) {
            score.kind = mate;
            score.value = -mate_value - v;
        } else {
            score.kind = tablebase;
            score.tablebase_win = v > 0;
            score.value = v > 0 ? tablebase_value - v : -tablebase_value - v;
        }
        return score;
    }
    score.kind = centipawns;
    score.value = value_to_centipawns(v, pos);
    return score;
}

int win_rate_material(const Position& pos) {
    int material = 0;
    for (Colour c : {white, black})
        material += pos.piece_count(make_piece(c, pawn)) + 3 * pos.piece_count(make_piece(c, knight)) +
                    3 * pos.piece_count(make_piece(c, bishop)) + 5 * pos.piece_count(make_piece(c, rook)) +
                    9 * pos.piece_count(make_piece(c, queen));
    return material < 17 ? 17 : material > 78 ? 78 : material;
}

std::pair<double, double> win_rate_coefficients(const Position& pos) {
    const double m = win_rate_material(pos) / 58.0;
    const double a = ((-72.32565836 * m + 185.93832038) * m - 144.58862193) * m + 416.44950446;
    const double b = ((83.86794042 * m - 136.06112997) * m + 69.98820887) * m + 47.62901433;
    return {a, b};
}

int value_to_centipawns(int v, const Position& pos) {
    const double a = win_rate_coefficients(pos).first;
    const std::int32_t product = std::int32_t(100 * v);
    return std::int32_t(std::round(double(product) / a));
}

std::string wdl_per_mille_text(int v, const Position& pos) {
    const auto [a, b] = win_rate_coefficients(pos);
    const int win = int(1000.0 / (std::exp((a - v) / b) + 1.0) + 0.5);
    const int loss = int(1000.0 / (std::exp((a + v) / b) + 1.0) + 0.5);
    const int draw = 1000 - win - loss;
    return std::to_string(win) + " " + std::to_string(draw) + " " + std::to_string(loss);
}

std::string score_to_uci_text(const ReportedScore& score) {
    switch (score.kind) {
    case ReportedScore::mate: {
        const int p = score.value;
        const int moves = p > 0 ? (p + 1) / 2 : p / 2;
        return "mate " + std::to_string(moves);
    }
    case ReportedScore::tablebase:
        return "cp " + std::to_string(score.tablebase_win ? 20000 - score.value : -20000 - score.value);
    default:
        return "cp " + std::to_string(score.value);
    }
}

}  // namespace kelno
