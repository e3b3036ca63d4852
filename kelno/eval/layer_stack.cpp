/*
 * Computes one layer stack's positional value in integer arithmetic. The first two affine layers
 * run through the supplied kernels and the output layer in plain code, each stage leaving its
 * result in the caller's scratch. Every call overwrites that scratch, so concurrent calls need
 * separate ones.
 */
#include "kelno/eval/layer_stack.h"

#include <algorithm>

namespace Kelno::Eval::NNUE {

template <std::uint32_t L>
LayerScratch& thread_layer_scratch() {
    thread_local LayerScratch scratch{};
    return scratch;
}

std::uint8_t squared_activation(std::int32_t output) {
    // Clamping to 16 bits keeps the square within 2^30, so it cannot overflow. Both 4096 and -4096
    // give 2^24 >> 19 = 32.
    const std::int32_t s = std::clamp(output, -32768, 32767);
    return static_cast<std::uint8_t>(std::min(127, (s * s) >> 19));
}

std::uint8_t clipped_activation(std::int32_t output) {
    // Negative outputs give 0, 640 gives 10, and everything from 8128 up gives 127.
    return static_cast<std::uint8_t>(std::min(127, std::max(0, output) >> 6));
}

std::int32_t skip_term(std::int32_t affine_1_output_15) { return affine_1_output_15 * 9600 / 8128; }

namespace {

// The output layer: pairs of products summed with 16-bit saturation, then exactly.
std::int32_t affine_3(const std::uint8_t* in, const std::int8_t* weights, std::int32_t bias) {
    std::int32_t sum = bias;
    for (unsigned i = 0; i < kAffine3Inputs; i += 2) {
        const std::int32_t pair = std::int32_t{in[i]} * weights[i] + std::int32_t{in[i + 1]} * weights[i + 1];
        sum += std::clamp(pair, -32768, 32767);
    }
    return sum;
}

}  // namespace

template <std::uint32_t L>
std::int32_t propagate_layer_stack(const LayerStack<L>& stack, const std::uint8_t* transformed,
                                   LayerScratch& scratch, const SimdKernels& kernels) {
    alignas(64) std::uint16_t groups[L / 4 + 8];
    const std::uint32_t count = kernels.find_nonzero_groups(transformed, L / 4, groups);
    kernels.affine_1_sparse(transformed, groups, count, stack.affine_1_weights, stack.affine_1_biases,
                            scratch.affine_1_out);

    // The last output skips the activations and feeds only the skip term. Squares fill inputs 0 to
    // 14, clipped values 15 to 29.
    for (unsigned k = 0; k < kAffine1Outputs - 1; ++k) {
        scratch.affine_2_in[k] = squared_activation(scratch.affine_1_out[k]);
        scratch.affine_1_clipped[k] = clipped_activation(scratch.affine_1_out[k]);
        scratch.affine_2_in[kAffine1Outputs - 1 + k] = scratch.affine_1_clipped[k];
    }
    scratch.affine_2_in[30] = 0;
    scratch.affine_2_in[31] = 0;

    kernels.affine_2(scratch.affine_2_in, stack.affine_2_weights, stack.affine_2_biases,
                     scratch.affine_2_out);
    for (unsigned k = 0; k < kAffine2Outputs; ++k)
        scratch.affine_2_clipped[k] = clipped_activation(scratch.affine_2_out[k]);

    scratch.affine_3_out = affine_3(scratch.affine_2_clipped, stack.affine_3_weights, stack.affine_3_bias[0]);
    const std::int32_t fwd = skip_term(scratch.affine_1_out[kAffine1Outputs - 1]);
    // The terms are added before dividing, and division truncates toward zero: -17 gives -1, where
    // a right shift would give -2.
    return (scratch.affine_3_out + fwd) / 16;
}

// The template bodies are visible only here, so another width needs its own instantiations.
template LayerScratch& thread_layer_scratch<kBigWidth>();
template LayerScratch& thread_layer_scratch<kSmallWidth>();
template std::int32_t propagate_layer_stack<kBigWidth>(const LayerStack<kBigWidth>&, const std::uint8_t*,
                                                       LayerScratch&, const SimdKernels&);
template std::int32_t propagate_layer_stack<kSmallWidth>(const LayerStack<kSmallWidth>&, const std::uint8_t*,
                                                         LayerScratch&, const SimdKernels&);

}  // namespace Kelno::Eval::NNUE
