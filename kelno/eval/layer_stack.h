// The integer pipeline from the transformed features to a network's positional value:
// two hidden layers with squared and clipped activations, the output layer and the skip term.
#pragma once

#include <cstdint>

#include "kelno/eval/architecture.h"
#include "kelno/eval/network_parameters.h"
#include "kelno/eval/simd_kernels.h"

namespace Kelno::Eval::NNUE {

struct NetworkOutput {
    std::int32_t positional;
    std::int32_t psqt;
    bool operator==(const NetworkOutput&) const = default;
};

struct NetworkTrace {
    std::int32_t bucket_psqt[kLayerStacks];
    std::int32_t bucket_positional[kLayerStacks];
    std::uint64_t correct_bucket;
};

// Per thread and per architecture, kept for the thread's lifetime.
struct LayerScratch {
    alignas(64) std::int32_t affine_1_out[kAffine1Outputs];
    alignas(64) std::uint8_t affine_2_in[kAffine2Inputs];  // 15 squared, 15 clipped, 2 zero
    alignas(64) std::uint8_t affine_1_clipped[kAffine1Outputs];
    alignas(64) std::int32_t affine_2_out[kAffine2Outputs];
    alignas(64) std::uint8_t affine_2_clipped[kAffine2Outputs];
    std::int32_t affine_3_out;
};

// The calling thread's scratch record for networks of width L, zero-filled at first use.
template <std::uint32_t L>
LayerScratch& thread_layer_scratch();

// Activations of one hidden-layer output.
std::uint8_t squared_activation(std::int32_t output);     // min(127, sat16(v)^2 >> 19)
std::uint8_t clipped_activation(std::int32_t output);     // min(127, max(0, v) >> 6)
std::int32_t skip_term(std::int32_t affine_1_output_15);  // v * 9600 / 8128

// Runs one layer stack over L transformed bytes and returns `positional`:
// (output layer + skip term) / 16.
template <std::uint32_t L>
std::int32_t propagate_layer_stack(const LayerStack<L>& stack, const std::uint8_t* transformed,
                                   LayerScratch& scratch, const SimdKernels& kernels);

}  // namespace Kelno::Eval::NNUE
