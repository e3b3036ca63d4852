// The static evaluation: the search's value of a position, in internal units (a pawn's
// material is 208), for the side to move, always within -31506..31506.
//
// How the search calls it, per thread (all four objects belong to that thread or its node):
//   value = static_evaluation(networks_of_my_node, pos, my_ply_accumulators, my_refresh_cache,
//                             optimism[pos.side_to_move()]);
// with PlyAccumulators::reset_to_root() at the start of each search, push_ply() before each
// move (its records handed to Position::make_move) and pop_ply() after unmaking it.
#pragma once

#include <cstdint>

#include "kelno/eval/accumulators.h"
#include "kelno/eval/layer_stack.h"
#include "kelno/eval/network.h"
#include "kelno/search/position.h"

namespace Kelno::Eval::NNUE {

inline constexpr std::int32_t kStaticEvaluationBound = 31506;

std::int32_t static_evaluation(const Networks& networks, const kelno::Position& pos,
                               PlyAccumulators& accumulators, AccumulatorRefreshCache& cache,
                               std::int32_t optimism);

// 208 x (own pawns - other pawns) + own non-pawn material - other non-pawn material.
std::int32_t material_balance(const kelno::Position& pos);
// |material_balance| > 962.
bool use_small_network(const kelno::Position& pos);

// The formula after the network choice: blend, complexity, optimism, material scaling,
// 50-move damping and clamp. `material` is 534 x all pawns + all non-pawn material.
std::int32_t blend_evaluation(NetworkOutput output, std::int32_t optimism, std::int32_t material,
                              std::int32_t halfmove_clock);

// (125 x psqt + 131 x positional) / 128.
constexpr std::int32_t network_blend(NetworkOutput output) {
    return (125 * output.psqt + 131 * output.positional) / 128;
}

}  // namespace Kelno::Eval::NNUE

namespace Kelno::Eval {
using NNUE::static_evaluation;
}  // namespace Kelno::Eval
