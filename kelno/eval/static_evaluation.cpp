/*
 * Turns a network's output into a bounded value for the side to move. The material difference
 * first picks the small or the big network, and a small-network blend close to zero is replaced by
 * a big-network evaluation. The chosen output then goes through blend_evaluation with the
 * optimism, the total material and the halfmove clock.
 */
#include "kelno/eval/static_evaluation.h"

#include <algorithm>
#include <cstdlib>

namespace Kelno::Eval::NNUE {
namespace {

int pawns(const kelno::Position& pos, kelno::Colour c) {
    return pos.piece_count(kelno::make_piece(c, kelno::pawn));
}

}  // namespace

std::int32_t material_balance(const kelno::Position& pos) {
    const kelno::Colour us = pos.side_to_move();
    const kelno::Colour them = ~us;
    return 208 * (pawns(pos, us) - pawns(pos, them)) + pos.non_pawn_material(us) -
           pos.non_pawn_material(them);
}

bool use_small_network(const kelno::Position& pos) { return std::abs(material_balance(pos)) > 962; }

std::int32_t blend_evaluation(NetworkOutput output, std::int32_t optimism, std::int32_t material,
                              std::int32_t halfmove_clock) {
    // The products are formed in 64 bits: equal to 32-bit arithmetic wherever that does not
    // overflow, and still ordered (and then clamped) where it would.
    std::int64_t nnue = network_blend(output);
    const std::int64_t complexity = std::abs(std::int64_t{output.psqt} - output.positional);
    // The further the two parts of the output disagree, the more the value shrinks. For psqt 100
    // and positional 300 the blend is 404 and the complexity 200, so 80800 / 18236 = 4 is taken
    // off, leaving 400.
    nnue -= nnue * complexity / 18236;
    const std::int64_t opt = optimism + optimism * complexity / 476;
    std::int64_t v = (nnue * (77871 + material) + opt * (7191 + material)) / 77871;
    // A clock of 100 removes about half: 199 becomes 99.
    v -= v * halfmove_clock / 199;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, -kStaticEvaluationBound, kStaticEvaluationBound));
}

std::int32_t static_evaluation(const Networks& networks, const kelno::Position& pos,
                               PlyAccumulators& accumulators, AccumulatorRefreshCache& cache,
                               std::int32_t optimism) {
    NetworkOutput output;
    if (!use_small_network(pos)) {
        output = networks.big.evaluate(pos, accumulators, cache.big);
    } else {
        output = networks.small.evaluate(pos, accumulators, cache.small);
        const std::int32_t blend = network_blend(output);
        // Both ends are included: a blend of 276 is evaluated again, 277 is kept.
        if (blend >= -276 && blend <= 276) output = networks.big.evaluate(pos, accumulators, cache.big);
    }
    const std::int32_t material = 534 * (pawns(pos, kelno::white) + pawns(pos, kelno::black)) +
                                  pos.non_pawn_material(kelno::white) + pos.non_pawn_material(kelno::black);
    return blend_evaluation(output, optimism, material, pos.halfmove_clock());
}

}  // namespace Kelno::Eval::NNUE
