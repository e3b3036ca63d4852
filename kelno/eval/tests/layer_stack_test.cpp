/*
 * Checks the integer arithmetic of the evaluation layers, from accumulator values to the
 * positional score. The building blocks come first: activations, skip term and the feature
 * transform on the available kernels. propagate_layer_stack then runs on whole stacks, where
 * zeroed networks isolate biases and rounding and a random one compares the first layer with a
 * plain matrix product. LayerScratch keeps the intermediate results, which lets a test look
 * between the layers.
 */
#include "kelno/eval/layer_stack.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

TEST(LayerActivations, EdgeValues) {
    // clipped is output / 64 held to 0..127, so 1000 gives 15. squared is output * output / 524288
    // capped at 127: 8128 gives 126 and 8160 just reaches 127. The square of 100000 no longer fits
    // in 32 bits, so the product needs a wider type.
    const struct {
        std::int32_t output;
        int clipped, squared;
    } cases[] = {{1000, 15, 1},     {-1000, 0, 1}, {8128, 127, 126}, {8160, 127, 127}, {100000, 127, 127},
                 {-100000, 0, 127}, {0, 0, 0},     {63, 0, 0},       {64, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(clipped_activation(c.output), c.clipped) << c.output;
        EXPECT_EQ(squared_activation(c.output), c.squared) << c.output;
    }
}

TEST(LayerSkipTerm, EdgeValues) {
    EXPECT_EQ(skip_term(1), 1);
    EXPECT_EQ(skip_term(-1), -1);
    // The factor is 9600 / 8128 and the result is cut toward zero: 118.1 becomes 118, and -118.1
    // becomes -118.
    EXPECT_EQ(skip_term(100), 118);
    EXPECT_EQ(skip_term(8128), 9600);
    EXPECT_EQ(skip_term(-100), -118);
}

// One transformed byte from the two halves of one view, through a kernel table.
int transformed_byte(const SimdKernels& k, std::int16_t a, std::int16_t b, std::uint32_t width, int bound) {
    std::vector<std::int16_t> acc(width, 0);
    acc[0] = a;
    acc[width / 2] = b;
    std::vector<std::uint8_t> out(width, 0xEE);
    TransformInput in{{acc.data(), acc.data()}, {nullptr, nullptr}, width, bound};
    k.transform_features(in, out.data());
    return out[0];
}

TEST(FeatureTransform, EdgeValuesOnEveryKernel) {
    for (SimdLevel level :
         {SimdLevel::Scalar, SimdLevel::Sse41, SimdLevel::Avx2, SimdLevel::Avx512, SimdLevel::Avx512Vnni}) {
        const SimdKernels* k = simd_kernels(level);
        if (k == nullptr) continue;
        SCOPED_TRACE(k->name);
        // Both halves are held to 0..bound, multiplied and divided by 512: 255 * 255 gives 127,
        // 254 * 254 gives 126 and 100 * 100 gives 19. A negative half counts as 0 and so clears
        // the byte.
        EXPECT_EQ(transformed_byte(*k, 300, 300, 1024, 255), 127);
        EXPECT_EQ(transformed_byte(*k, 300, 300, 128, 254), 126);
        EXPECT_EQ(transformed_byte(*k, 100, 100, 1024, 255), 19);
        EXPECT_EQ(transformed_byte(*k, 100, 100, 128, 254), 19);
        EXPECT_EQ(transformed_byte(*k, 300, -1, 1024, 255), 0);
        EXPECT_EQ(transformed_byte(*k, 300, -32768, 128, 254), 0);
        EXPECT_EQ(transformed_byte(*k, 0, 300, 1024, 255), 0);
        EXPECT_EQ(transformed_byte(*k, -5, 300, 1024, 255), 0);
    }
}

TEST(FeatureTransform, BigNetworkSumsBothAccumulationsWrapping) {
    std::vector<std::int16_t> a(1024, 0), b(1024, 0);
    a[0] = 32767;
    b[0] = 2;  // wraps to -32767: byte 0
    a[1] = 150;
    b[1] = 150;
    // Elements 512 and 513 are the partners of elements 0 and 1.
    a[512] = a[513] = 300;
    std::vector<std::uint8_t> out(1024);
    TransformInput in{{a.data(), a.data()}, {b.data(), b.data()}, 1024, 255};
    scalar_kernels().transform_features(in, out.data());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 127);  // 300 and 300
}

TEST(LayerStackPipeline, AllZeroFeaturesGiveTheBiasesAndTheSkipTerm) {
    auto network = Testing::make_zero_network<kSmallWidth>();
    LayerStack<kSmallWidth>& stack = network->stacks[3];
    for (int k = 0; k < 16; ++k) stack.affine_1_biases[k] = 1000 * k;
    stack.affine_1_biases[15] = 1700;  // skip term 2007
    stack.affine_3_bias[0] = 30;
    std::vector<std::uint8_t> features(128, 0);
    LayerScratch scratch{};
    const std::int32_t positional = propagate_layer_stack(stack, features.data(), scratch, scalar_kernels());
    for (int k = 0; k < 16; ++k) EXPECT_EQ(scratch.affine_1_out[k], stack.affine_1_biases[k]);
    // Outputs 0 to 14 go squared into inputs 0 to 14 and clipped into 15 to 29; the last two
    // inputs stay 0. Output 15 feeds the skip term instead, so the result is (30 + 2007) / 16 =
    // 127.
    EXPECT_EQ(scratch.affine_2_in[1], squared_activation(1000));
    EXPECT_EQ(scratch.affine_2_in[15 + 1], clipped_activation(1000));
    EXPECT_EQ(scratch.affine_2_in[30], 0);
    EXPECT_EQ(scratch.affine_2_in[31], 0);
    EXPECT_EQ(positional, (30 + 2007) / 16);
}

TEST(LayerStackPipeline, PositionalTruncatesTowardZero) {
    auto network = Testing::make_zero_network<kSmallWidth>();
    std::vector<std::uint8_t> features(128, 0);
    LayerScratch scratch{};
    // The division by 16 cuts toward zero, where an arithmetic right shift would round down: -17
    // gives -1, not -2, and -15 gives 0, not -1.
    for (const auto& [sum, expected] : {std::pair{-17, -1}, {17, 1}, {-15, 0}, {32, 2}, {-32, -2}}) {
        network->stacks[0].affine_3_bias[0] = sum;
        EXPECT_EQ(propagate_layer_stack(network->stacks[0], features.data(), scratch, scalar_kernels()),
                  expected)
            << sum;
    }
}

TEST(LayerStackPipeline, SparseFirstLayerEqualsTheDenseProduct) {
    auto network = Testing::make_random_network<kSmallWidth>(3);
    const LayerStack<kSmallWidth>& stack = network->stacks[5];
    Testing::Random random(99);
    std::vector<std::uint8_t> features(128, 0);
    for (int i = 0; i < 128; ++i)
        if (random.range(0, 3) == 0) features[i] = static_cast<std::uint8_t>(random.range(0, 127));
    LayerScratch scratch{};
    propagate_layer_stack(stack, features.data(), scratch, scalar_kernels());
    for (int k = 0; k < 16; ++k) {
        std::int32_t dense = stack.affine_1_biases[k];
        for (int i = 0; i < 128; ++i)
            dense += features[i] * stack.affine_1_weights[grouped_weight_index(k, i, 16)];
        EXPECT_EQ(scratch.affine_1_out[k], dense) << k;
    }
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
