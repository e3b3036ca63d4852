// A model made by the trainer, quantised and expanded by the network generator, evaluates in
// the engine as the trainer's floating-point network does, within the quantisation error.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>

#include "kelno/eval/accumulators.h"
#include "kelno/eval/layer_stack.h"
#include "kelno/eval/network.h"
#include "kelno/eval/static_evaluation.h"
#include "kelno/eval/tests/position_walk.h"
#include "tools/netgen/model_file.h"
#include "tools/netgen/network_expansion.h"
#include "tools/nettrain/float_network.h"
#include "tools/nettrain/position_features.h"
#include "tools/nettrain/trainer.h"
#include "tools/selfplay/self_play.h"

namespace Kelno::Training {
namespace {

using Eval::NNUE::AccumulatorRefreshCache;
using Eval::NNUE::NetworkOutput;
using Eval::NNUE::Networks;
using Eval::NNUE::PlyAccumulators;
using Eval::NNUE::Testing::PositionWalk;
using Eval::NNUE::Testing::Random;

// Positions of random games, with made-up scores and results, for a few training steps.
TrainingSet tiny_set(int games) {
    TrainingSet set;
    auto accumulators = std::make_unique<PlyAccumulators>();
    Random random(5);
    for (int g = 0; g < games; ++g) {
        PositionWalk walk(Eval::NNUE::Testing::kWalkFens[g % Eval::NNUE::Testing::kWalkFens.size()],
                          *accumulators);
        for (int ply = 0; ply < 40 && walk.play_random(random); ++ply) {
            set.positions.push_back(SelfPlay::pack_position(walk.pos(), random.range(-600, 600)));
            set.results.push_back(static_cast<std::int8_t>(random.range(-1, 1)));
        }
    }
    return set;
}

// Gives the layers that start at zero (the output layer, affine_1's skip output; the threat
// factors) values, so every layer shapes the result, then trains a few steps.
FloatNetwork tiny_model(std::uint32_t width, const TrainingSet& set, bool threats = false) {
    FloatNetwork net(width, threats);
    net.initialise(3, NetGen::material_psqt());
    std::mt19937_64 random(11);
    auto uniform = [&](float a) { return std::uniform_real_distribution<float>(-a, a)(random); };
    float* p = net.data();
    for (int s = 0; s < 8; ++s) {
        for (std::uint32_t i = 0; i < width; ++i) p[net.w1_at(s) + 15 * width + i] = uniform(0.05f);
        for (int k = 0; k < 16; ++k) p[net.b1_at(s) + k] = uniform(0.3f);
        for (int k = 0; k < 32; ++k) {
            p[net.b2_at(s) + k] = uniform(0.3f);
            p[net.w3_at(s) + k] = uniform(1.0f);
        }
        p[net.b3_at(s)] = uniform(0.2f);
    }
    if (threats) {
        for (std::size_t i = net.threat_rows_at(); i < net.threat_psqt_at(); ++i) p[i] = uniform(0.03f);
        for (std::size_t i = net.threat_psqt_at(); i < net.size(); ++i) p[i] = uniform(4.0f);
    }
    TrainingSettings settings;
    settings.batch = 64;
    settings.threads = 2;
    Trainer trainer(net, settings);
    std::vector<std::uint32_t> order(set.positions.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    for (int step = 0; step < 3; ++step) trainer.step(set, order, step * 64, step * 64 + 64);
    return net;
}

std::string expanded_stream(const NetGen::Shape& shape, const NetGen::ModelSection& section) {
    std::ostringstream out;
    std::string error;
    EXPECT_TRUE(NetGen::write_network(out, shape, &section, "tiny test model", &error)) << error;
    return out.str();
}

template <typename NetworkType, typename Evaluate>
void expect_same_evaluation(const FloatNetwork& model, const Networks& all, NetworkType& network,
                            Evaluate evaluate) {
    auto accumulators = std::make_unique<PlyAccumulators>();
    auto cache = std::make_unique<AccumulatorRefreshCache>();
    FloatNetwork::Scratch scratch(model.width());
    Random random(21);
    int positions = 0;
    double positional_error = 0, positional_size = 0, worst = 0;
    for (const char* fen : Eval::NNUE::Testing::kWalkFens)
        for (int game = 0; game < 4; ++game) {
            PositionWalk walk(fen, *accumulators);
            cache->clear(all);
            for (int ply = 0; ply < 50 && walk.play_random(random); ++ply) {
                const NetworkOutput engine = evaluate(network, walk.pos(), *accumulators, *cache);
                PositionFeatures f;
                ASSERT_TRUE(extract_features(SelfPlay::pack_position(walk.pos(), 0), &f, model.threats()));
                const NetworkValue expected = model.forward(f, scratch);
                // PSQT: each weight rounds to 1/16, and the difference is halved then cut.
                ASSERT_LE(std::fabs(engine.psqt - expected.psqt), 3.0) << walk.pos().to_fen();
                const double e = std::fabs(engine.positional - expected.positional);
                positional_error += e;
                positional_size += std::fabs(expected.positional);
                worst = std::max(worst, e);
                ++positions;
            }
        }
    ASSERT_GT(positions, 300);
    // The layer values are of the order of hundreds; rounding every weight to its integer
    // scale moves them by about 5% on average (a fault in the expansion, the order or a scale
    // moves them by their whole size).
    EXPECT_GT(positional_size / positions, 50.0);
    EXPECT_LT(positional_error / positions, 0.12 * positional_size / positions)
        << "mean error " << positional_error / positions << ", mean size " << positional_size / positions;
    EXPECT_LT(worst, 0.5 * positional_size / positions) << "worst error " << worst;
}

class ModelExpansion : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        set = new TrainingSet(tiny_set(8));
        networks = Networks::create().release();
    }
    static void TearDownTestSuite() {
        delete set;
        delete networks;
    }
    static inline TrainingSet* set = nullptr;
    static inline Networks* networks = nullptr;
};

TEST_F(ModelExpansion, SmallNetworkEvaluatesAsTheTrainersModel) {
    const FloatNetwork model = tiny_model(128, *set);
    std::istringstream in(expanded_stream(NetGen::kSmall, model.quantise()));
    std::string description;
    ASSERT_TRUE(networks->small.read_parameters(in, description));
    EXPECT_NE(description.find("tiny test model"), std::string::npos);
    expect_same_evaluation<Eval::NNUE::SmallNetwork>(
        model, *networks, networks->small,
        [](Eval::NNUE::SmallNetwork& n, const kelno::Position& pos, PlyAccumulators& a,
           AccumulatorRefreshCache& c) { return n.evaluate(pos, a, c.small); });
}

TEST_F(ModelExpansion, BigNetworkEvaluatesAsTheTrainersModel) {
    const FloatNetwork model = tiny_model(1024, *set);
    std::istringstream in(expanded_stream(NetGen::kBig, model.quantise()));
    std::string description;
    ASSERT_TRUE(networks->big.read_parameters(in, description));
    expect_same_evaluation<Eval::NNUE::BigNetwork>(
        model, *networks, networks->big,
        [](Eval::NNUE::BigNetwork& n, const kelno::Position& pos, PlyAccumulators& a,
           AccumulatorRefreshCache& c) { return n.evaluate(pos, a, c.big); });
}

// The trainer's material count of a stored position is the judge's own, which decides the
// positions its small network sees: the same value, and the same choice, on random games.
TEST(TrainingMaterial, IsTheJudgesCount) {
    auto accumulators = std::make_unique<PlyAccumulators>();
    Random random(17);
    int small = 0, positions = 0;
    for (const char* fen : Eval::NNUE::Testing::kWalkFens)
        for (int game = 0; game < 6; ++game) {
            PositionWalk walk(fen, *accumulators);
            for (int ply = 0; ply < 80 && walk.play_random(random); ++ply) {
                const TrainingPosition p = SelfPlay::pack_position(walk.pos(), 0);
                ASSERT_EQ(material_balance(p), Eval::NNUE::material_balance(walk.pos())) << walk.pos().to_fen();
                EXPECT_EQ(std::abs(material_balance(p)) > 962, Eval::NNUE::use_small_network(walk.pos()));
                small += Eval::NNUE::use_small_network(walk.pos()) ? 1 : 0;
                ++positions;
            }
        }
    EXPECT_GT(small, 0);
    EXPECT_LT(small, positions);
}

// Threat factors: the float network adds each active threat's three factor rows where the
// engine adds the threat accumulator, whose rows the generator summed from the same factors.
// Without the threats on either side the values part by far more than the tolerance.
TEST_F(ModelExpansion, BigNetworkWithThreatsEvaluatesAsTheTrainersModel) {
    const FloatNetwork model = tiny_model(1024, *set, true);
    const NetGen::ModelSection section = model.quantise();
    ASSERT_TRUE(section.has_threats());
    std::istringstream in(expanded_stream(NetGen::kBig, section));
    std::string description;
    ASSERT_TRUE(networks->big.read_parameters(in, description));
    ASSERT_FALSE(networks->big.threat_weights_zero);
    EXPECT_EQ(NetGen::threat_expansion(section).clipped, 0u);
    expect_same_evaluation<Eval::NNUE::BigNetwork>(
        model, *networks, networks->big,
        [](Eval::NNUE::BigNetwork& n, const kelno::Position& pos, PlyAccumulators& a,
           AccumulatorRefreshCache& c) { return n.evaluate(pos, a, c.big); });
}

// A committed model is where the next generation's training starts: loaded into the trainer's
// network, it quantises back to the very same integers, for both widths, and a section of the
// other width is refused.
TEST_F(ModelExpansion, AQuantisedSectionLoadsBackIntoTheTrainersNetwork) {
    for (const std::uint32_t width : {128u, 1024u, 1025u}) {
        SCOPED_TRACE(width);
        // 1025: the big network with threat factors
        const bool threats = width == 1025;
        NetGen::CompactModel first, second;
        first.sections.push_back(tiny_model(threats ? 1024 : width, *set, threats).quantise());
        FloatNetwork loaded(threats ? 1024 : width, threats);
        loaded.initialise(9, NetGen::material_psqt());
        ASSERT_TRUE(loaded.load_section(first.sections[0]));
        second.sections.push_back(loaded.quantise());
        EXPECT_EQ(NetGen::model_bytes(first), NetGen::model_bytes(second));
        FloatNetwork other(width == 128 ? 1024 : 128);
        EXPECT_FALSE(other.load_section(first.sections[0]));
        if (threats) {
            EXPECT_FALSE(FloatNetwork(1024).load_section(first.sections[0]));
        }
    }
}

}  // namespace
}  // namespace Kelno::Training
