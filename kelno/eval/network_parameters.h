// In-memory parameter arrays of one network. Plain data only (no pointers), so a whole network
// pair can be copied byte for byte into a shared mapping or a node-local replica.
#pragma once

#include <cstdint>

#include "kelno/eval/architecture.h"

namespace Kelno::Eval::NNUE {

// The big network also reads threat features; the small one has no such arrays.
template <bool Enabled>
struct ThreatWeights {};

template <>
struct ThreatWeights<true> {
    alignas(64) std::int8_t threat_weights[kThreatFeatureCount][kBigWidth];
};

template <bool Enabled>
struct ThreatPsqtWeights {};

template <>
struct ThreatPsqtWeights<true> {
    alignas(64) std::int32_t threat_psqt_weights[kThreatFeatureCount][kPsqtBuckets];
};

// Member order follows the layout of the parameters: biases, weights, threat weights, PSQT
// weights, threat PSQT weights.
template <std::uint32_t L>
struct FeatureTransformer : ThreatWeights<Architecture<L>::has_threats>,
                            ThreatPsqtWeights<Architecture<L>::has_threats> {
    static constexpr std::uint32_t width = L;
    alignas(64) std::int16_t biases[L];
    alignas(64) std::int16_t weights[kPieceSquareFeatureCount][L];
    alignas(64) std::int32_t psqt_weights[kPieceSquareFeatureCount][kPsqtBuckets];
};

// One of the eight layer stacks. The two hidden layers keep their weights input-grouped
// (see grouped_weight_index); the output layer keeps plain input order.
template <std::uint32_t L>
struct LayerStack {
    alignas(64) std::int32_t affine_1_biases[kAffine1Outputs];
    alignas(64) std::int8_t affine_1_weights[kAffine1Outputs * L];
    alignas(64) std::int32_t affine_2_biases[kAffine2Outputs];
    alignas(64) std::int8_t affine_2_weights[kAffine2Outputs * kAffine2Inputs];
    alignas(64) std::int32_t affine_3_bias[1];
    alignas(64) std::int8_t affine_3_weights[kAffine3Inputs];
};

// Bytes one layer stack takes in a network file.
template <std::uint32_t L>
constexpr std::uint32_t layer_stack_file_bytes() {
    return 4 + 4 * kAffine1Outputs + kAffine1Outputs * L + 4 * kAffine2Outputs +
           kAffine2Outputs * kAffine2Inputs + 4 + kAffine3Inputs;
}
static_assert(layer_stack_file_bytes<1024>() == 17640);
static_assert(layer_stack_file_bytes<128>() == 3304);

}  // namespace Kelno::Eval::NNUE
