// Every vector kernel against the scalar reference, on random data that reaches the clamps,
// the wrapping and the 16-bit saturation of the byte-pair products (for the layer kernels that
// take such inputs; the others on the inputs they are declared exact for).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelno/eval/layer_stack.h"
#include "kelno/eval/simd_kernels.h"
#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

using Testing::Random;

// Pairs a level with the name its kernels must report. The name is kept here because a level
// without kernels has no object to ask.
struct VectorLevel {
    SimdLevel level;
    const char* name;
};
// The scalar level is left out, being the reference the others are measured against.
constexpr VectorLevel kVectorLevels[] = {{SimdLevel::Sse41, "sse4.1"},
                                         {SimdLevel::Avx2, "avx2"},
                                         {SimdLevel::Avx512, "avx512"},
                                         {SimdLevel::Avx512Vnni, "avx512-vnni"}};

// Levels for which simd_kernels returns null are dropped, so the list can be empty; the fixture
// below handles that case.
std::vector<const SimdKernels*> vector_levels() {
    std::vector<const SimdKernels*> levels;
    for (const VectorLevel& v : kVectorLevels)
        if (const SimdKernels* k = simd_kernels(v.level)) levels.push_back(k);
    return levels;
}

// The tests below cover only the levels this build and processor run; this one names the others.
TEST(SimdLevels, LevelsNotTestedHereAreNamed) {
    std::string absent;
    for (const VectorLevel& v : kVectorLevels) {
        const SimdKernels* k = simd_kernels(v.level);
        if (k == nullptr)
            absent += std::string(absent.empty() ? "" : ", ") + v.name;
        else
            EXPECT_STREQ(k->name, v.name);
    }
    // The skip comes last, after the names of the available levels have been checked. It puts the
    // absent ones in the test report without failing the run.
    if (!absent.empty()) GTEST_SKIP() << "kernels not tested on this processor or build: " << absent;
}

// The choice among levels, for processors and builds this machine is not: each case names the
// instruction sets present and the levels the build carries.
struct ChoiceCase {
    // Printed when the case fails, since the loop over the cases gives no other hint of which one
    // it was.
    const char* what;
    ProcessorFeatures features;
    unsigned compiled;  // bit n: the level of value n is in the build
    SimdLevel expected;
};

ProcessorFeatures features_of(const char* names) {
    // The added spaces make each search match a whole word, including the first and the last, so
    // that no name is found inside a longer one.
    const std::string s = std::string(" ") + names + " ";
    auto has = [&](const char* n) { return s.find(std::string(" ") + n + " ") != std::string::npos; };
    ProcessorFeatures f;
    f.ssse3 = has("ssse3");
    f.sse41 = has("sse4.1");
    f.popcnt = has("popcnt");
    f.avx2 = has("avx2");
    f.avx512f = has("avx512f");
    f.avx512bw = has("avx512bw");
    f.avx512vnni = has("avx512vnni");
    return f;
}

// in_build receives nothing but a level, so the build's mask has to reach it through this
// variable.
unsigned levels_in_build = 0;
// The shift binds tighter than the mask: for 0x0F and level value 4, 0x0F >> 4 is 0 and the level
// is absent.
bool in_build(SimdLevel level) { return (levels_in_build >> int(level) & 1) != 0; }

// Five bits for the five levels, scalar in bit 0. The mask below keeps the lowest three: scalar,
// SSE4.1 and AVX2.
constexpr unsigned kAllLevels = 0x1F;
constexpr unsigned kNoAvx512 = 0x07;
const char* const kAvx512Machine = "ssse3 sse4.1 popcnt avx2 avx512f avx512bw";
const char* const kVnniMachine = "ssse3 sse4.1 popcnt avx2 avx512f avx512bw avx512vnni";

TEST(SimdLevels, ChoiceFollowsProcessorAndBuild) {
    // A level counts only with all its prerequisites, and a gap sends the choice down to the best
    // level that is complete: without popcnt, AVX2 falls to SSE4.1, and without avx2, AVX-512
    // falls past AVX2 to SSE4.1. The last case clears only bit 2 of the build mask (0x1B is 11011
    // in binary), so an AVX2 processor finds its own level missing, may not use the higher ones
    // and ends at SSE4.1.
    const ChoiceCase cases[] = {
        {"nothing", features_of(""), kAllLevels, SimdLevel::Scalar},
        {"sse4.1 without ssse3", features_of("sse4.1 popcnt"), kAllLevels, SimdLevel::Scalar},
        {"sse4.1", features_of("ssse3 sse4.1"), kAllLevels, SimdLevel::Sse41},
        {"avx2 without popcnt", features_of("ssse3 sse4.1 avx2"), kAllLevels, SimdLevel::Sse41},
        {"avx2", features_of("ssse3 sse4.1 popcnt avx2"), kAllLevels, SimdLevel::Avx2},
        {"avx512f without bw", features_of("ssse3 sse4.1 popcnt avx2 avx512f"), kAllLevels, SimdLevel::Avx2},
        {"avx512 without avx2", features_of("ssse3 sse4.1 popcnt avx512f avx512bw"), kAllLevels,
         SimdLevel::Sse41},
        {"avx512", features_of(kAvx512Machine), kAllLevels, SimdLevel::Avx512},
        {"vnni without bw", features_of("ssse3 sse4.1 popcnt avx2 avx512f avx512vnni"), kAllLevels,
         SimdLevel::Avx2},
        {"vnni", features_of(kVnniMachine), kAllLevels, SimdLevel::Avx512Vnni},
        {"vnni, build without 512-bit kernels", features_of(kVnniMachine), kNoAvx512, SimdLevel::Avx2},
        {"vnni, build without the vnni kernels", features_of(kVnniMachine), 0x0F, SimdLevel::Avx512},
        {"vnni, scalar-only build", features_of(kVnniMachine), 0x01, SimdLevel::Scalar},
        {"avx2, build with sse4.1 and 512-bit only", features_of("ssse3 sse4.1 popcnt avx2"), 0x1B,
         SimdLevel::Sse41},
    };
    for (const ChoiceCase& c : cases) {
        // Has to be set before the choice is made, or the previous case's build would be used.
        levels_in_build = c.compiled;
        const SimdLevel chosen = choose_simd_level(c.features, in_build);
        EXPECT_EQ(int(chosen), int(c.expected)) << c.what;
        // Checks the choice apart from the expected value: a level picked without its instruction
        // sets would crash on such a processor.
        EXPECT_TRUE(features_allow(chosen, c.features)) << c.what;
    }
}

// This machine: the level in use is the best one, and every level the processor allows and the
// build carries has its kernels.
TEST(SimdLevels, ThisMachineUsesTheBestLevelItAllows) {
    const ProcessorFeatures here = detect_processor_features();
    for (SimdLevel level :
         {SimdLevel::Scalar, SimdLevel::Sse41, SimdLevel::Avx2, SimdLevel::Avx512, SimdLevel::Avx512Vnni})
        if (simd_kernels(level) != nullptr) {
            EXPECT_TRUE(features_allow(level, here)) << int(level);
        }
    EXPECT_NE(simd_kernels(best_simd_level()), nullptr);
    EXPECT_EQ(int(active_kernels().level), int(best_simd_level()));
}

// Both bounds are included and must fit T, as the cast would otherwise change the values silently.
// Each call moves the shared generator on, so the order of calls settles which data a test gets.
template <typename T>
std::vector<T> random_values(Random& random, std::size_t n, int lo, int hi) {
    std::vector<T> v(n);
    for (auto& x : v) x = static_cast<T>(random.range(lo, hi));
    return v;
}

class SimdEquivalence : public ::testing::Test {
  protected:
    // A skip in SetUp keeps the test body from running, so the tests below can count on at least
    // one vector level instead of passing with nothing compared.
    void SetUp() override {
        levels = vector_levels();
        if (levels.empty()) GTEST_SKIP() << "no vector kernels in this build or on this processor";
    }
    std::vector<const SimdKernels*> levels;
    const SimdKernels& scalar = scalar_kernels();
};

TEST_F(SimdEquivalence, FeatureTransform) {
    Random random(1);
    for (std::uint32_t width : {128u, 1024u})
        for (int round = 0; round < 50; ++round) {
            // Every third round covers the whole 16-bit range, -32768 to 32767. The others stay
            // within -401 to 400, where many values fall inside the clamps; full-range data alone
            // would nearly always be clamped.
            const int wide = round % 3 == 0 ? 32767 : 400;
            auto us = random_values<std::int16_t>(random, width, -wide - 1, wide);
            auto them = random_values<std::int16_t>(random, width, -wide - 1, wide);
            auto us2 = random_values<std::int16_t>(random, width, -wide - 1, wide);
            auto them2 = random_values<std::int16_t>(random, width, -wide - 1, wide);
            const bool two = width == 1024;
            // Width 1024 passes a second pair of accumulations and 255 in the last field; width
            // 128 passes null pointers for that pair, and 254.
            TransformInput in{{us.data(), them.data()},
                              {two ? us2.data() : nullptr, two ? them2.data() : nullptr},
                              width,
                              two ? 255 : 254};
            std::vector<std::uint8_t> expected(width), got(width);
            scalar.transform_features(in, expected.data());
            for (const SimdKernels* k : levels) {
                k->transform_features(in, got.data());
                ASSERT_EQ(got, expected) << k->name << " width " << width << " round " << round;
            }
        }
}

TEST_F(SimdEquivalence, NonZeroGroupListAndFirstLayer) {
    Random random(2);
    for (std::uint32_t width : {128u, 1024u})
        for (int round = 0; round < 50; ++round) {
            std::vector<std::uint8_t> in(width, 0);
            // A byte is filled with a chance of density in 8. Density 0 leaves the whole input
            // zero, so the empty group list is tested too, and density 8 draws every byte.
            const int density = random.range(0, 8);
            // Bytes up to 255 reach the 16-bit saturation of the pair products.
            const int top = round % 2 ? 255 : 127;
            for (auto& b : in)
                if (random.range(0, 7) < density) b = static_cast<std::uint8_t>(random.range(0, top));
            auto weights = random_values<std::int8_t>(random, 16 * width, -128, 127);
            auto biases = random_values<std::int32_t>(random, 16, -100000, 100000);
            // There is one entry per group of four input bytes. The eight spare ones leave room
            // for a kernel that stores whole vectors of indices beyond the last one counted.
            std::vector<std::uint16_t> list(width / 4 + 8), list_v(width / 4 + 8);
            // The reference list and count feed the first layer of every level below, so a wrong
            // group search cannot hide or cause a difference in the layer itself.
            const std::uint32_t count = scalar.find_nonzero_groups(in.data(), width / 4, list.data());
            std::int32_t expected[16], got[16];
            scalar.affine_1_sparse(in.data(), list.data(), count, weights.data(), biases.data(), expected);
            for (const SimdKernels* k : levels) {
                const std::uint32_t count_v = k->find_nonzero_groups(in.data(), width / 4, list_v.data());
                ASSERT_EQ(count_v, count) << k->name;
                // Entries past the count are not compared, as their content has no meaning.
                ASSERT_TRUE(std::equal(list.begin(), list.begin() + count, list_v.begin())) << k->name;
                // The group search has been checked by now and holds for any byte. Only the layer
                // is skipped, where the inputs may exceed what this kernel is declared exact for.
                if (top > k->layer_input_limit) continue;
                k->affine_1_sparse(in.data(), list.data(), count, weights.data(), biases.data(), got);
                for (int o = 0; o < 16; ++o) ASSERT_EQ(got[o], expected[o]) << k->name << " output " << o;
            }
        }
}

TEST_F(SimdEquivalence, SecondLayer) {
    Random random(3);
    for (int round = 0; round < 200; ++round) {
        // Odd rounds reach the saturation: two products of 255 and 127 add up to 64770, above the
        // 16-bit limit of 32767. With inputs up to 127 the largest magnitude is 2 * 127 * 128 =
        // 32512, which still fits.
        const int top = round % 2 ? 255 : 127;
        auto in = random_values<std::uint8_t>(random, 32, 0, top);
        auto weights = random_values<std::int8_t>(random, 32 * 32, -128, 127);
        auto biases = random_values<std::int32_t>(random, 32, -100000, 100000);
        std::int32_t expected[32], got[32];
        scalar.affine_2(in.data(), weights.data(), biases.data(), expected);
        for (const SimdKernels* k : levels) {
            // A kernel with a lower limit is still compared in the even rounds, provided that its
            // limit is at least 127.
            if (top > k->layer_input_limit) continue;
            k->affine_2(in.data(), weights.data(), biases.data(), got);
            for (int o = 0; o < 32; ++o) ASSERT_EQ(got[o], expected[o]) << k->name << " output " << o;
        }
    }
}

// Runs all sixteen combinations of zero to three added and subtracted rows at each width. With no
// rows at all the result must be a plain copy of the source. Values span the full 16-bit range, so
// the sums overflow and the wrapping has to agree as well.
TEST_F(SimdEquivalence, AccumulatorRows) {
    Random random(4);
    for (std::uint32_t width : {128u, 1024u})
        for (std::uint32_t adds = 0; adds <= 3; ++adds)
            for (std::uint32_t subs = 0; subs <= 3; ++subs) {
                auto src = random_values<std::int16_t>(random, width, -32768, 32767);
                std::vector<std::vector<std::int16_t>> rows16;
                std::vector<std::vector<std::int8_t>> rows8;
                for (std::uint32_t r = 0; r < adds + subs; ++r) {
                    rows16.push_back(random_values<std::int16_t>(random, width, -32768, 32767));
                    rows8.push_back(random_values<std::int8_t>(random, width, -128, 127));
                }
                std::vector<const std::int16_t*> p16;
                std::vector<const std::int8_t*> p8;
                for (std::uint32_t r = 0; r < adds + subs; ++r) {
                    p16.push_back(rows16[r].data());
                    p8.push_back(rows8[r].data());
                }
                std::vector<std::int16_t> expected(width), got(width);
                // One pointer array serves both lists: the first adds entries are added and the
                // rest subtracted. With two adds and one sub, rows 0 and 1 are added and row 2 is
                // subtracted.
                scalar.apply_rows_i16(expected.data(), src.data(), width, p16.data(), adds, p16.data() + adds,
                                      subs);
                for (const SimdKernels* k : levels) {
                    k->apply_rows_i16(got.data(), src.data(), width, p16.data(), adds, p16.data() + adds,
                                      subs);
                    ASSERT_EQ(got, expected) << k->name;
                }
                scalar.apply_rows_i8(expected.data(), src.data(), width, p8.data(), adds, p8.data() + adds,
                                     subs);
                for (const SimdKernels* k : levels) {
                    // The source is copied anew for each level because the call overwrites it. The
                    // reference above wrote to a separate buffer, so a kernel that read a value it
                    // had already replaced would show up here.
                    got = src;  // in place
                    k->apply_rows_i8(got.data(), got.data(), width, p8.data(), adds, p8.data() + adds, subs);
                    ASSERT_EQ(got, expected) << k->name;
                }
            }
}

TEST_F(SimdEquivalence, WholeLayerStack) {
    auto network = Testing::make_random_network<kSmallWidth>(8);
    Random random(5);
    for (int round = 0; round < 100; ++round) {
        // Inputs stay at 126 or below, and no layer_input_limit is consulted here, unlike in the
        // single-layer tests. Raising the range would need that check.
        auto features = random_values<std::uint8_t>(random, 128, 0, 126);
        // About a third of the bytes become zero, yet a whole group of four is zero only about
        // once in 81, so the sparse first layer mostly sees nearly full lists.
        for (auto& b : features)
            if (random.range(0, 2) == 0) b = 0;
        // The scalar run and the vector runs use separate scratch buffers, so values left by the
        // reference cannot stand in for something a vector kernel failed to write.
        LayerScratch a{}, b{};
        // Steps through stacks 0 to 7, so the hundred rounds use each of them at least twelve
        // times.
        const auto& stack = network->stacks[round % 8];
        const std::int32_t expected = propagate_layer_stack(stack, features.data(), a, scalar);
        for (const SimdKernels* k : levels) {
            // Only the final output is compared; the tests of the single layers are the place to
            // find which step differs.
            ASSERT_EQ(propagate_layer_stack(stack, features.data(), b, *k), expected) << k->name;
        }
    }
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
