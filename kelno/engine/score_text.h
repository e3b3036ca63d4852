// The reported form of search scores and its UCI texts: mate and tablebase distances,
// centipawns on the win-rate scale, and the win/draw/loss estimate in per mille.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace kelno {

class Position;

// Internal values are seen from the side to move: 32000 is mate on the board, 31753 a
// tablebase win, and ordinary values lie within +-31506.
struct ReportedScore {
    enum Kind : std::uint8_t { mate = 0, tablebase = 1, centipawns = 2 };

    // Mate and tablebase kinds: signed distance in plies; centipawns kind: the centipawns.
    std::int32_t value = 0;
    // Tablebase kind only: true for a win of the side to move.
    bool tablebase_win = false;
    std::uint8_t kind = centipawns;

    static ReportedScore from_value(int v, const Position& pos);
};

// Pawns + 3 knights + 3 bishops + 5 rooks + 9 queens of both colours, clamped to 17..78.
int win_rate_material(const Position& pos);

// (a, b) of the win-rate model 1000 / (1 + e^((a - v) / b)) for the position's material.
std::pair<double, double> win_rate_coefficients(const Position& pos);

// 100 * v / a rounded half away from zero.
int value_to_centipawns(int v, const Position& pos);

// "win draw loss" in per mille; the three add up to 1000.
std::string wdl_per_mille_text(int v, const Position& pos);

// "mate N" or "cp N".
std::string score_to_uci_text(const ReportedScore& score);

}  // namespace kelno
