#include "kelno/eval/static_evaluation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

TEST(StaticEvaluationFormula, WorkedExamples) {
    // Start-position material: 16 pawns and 8302 non-pawn material per colour.
    const std::int32_t start_material = 534 * 16 + 2 * 8302;
    EXPECT_EQ(start_material, 25148);
    EXPECT_EQ(blend_evaluation({60, 100}, 20, start_material, 0), 219);
    EXPECT_EQ(blend_evaluation({60, 100}, 20, start_material, 30), 186);
    // psqt -300, positional 500, optimism -40, 10 pawns, non-pawn 4000 and 3000, clock 12.
    EXPECT_EQ(blend_evaluation({500, -300}, -40, 534 * 10 + 7000, 12), 203);
}

TEST(StaticEvaluationFormula, EdgeCases) {
    // Equal terms: no complexity, optimism and the network value pass unchanged by steps 5-6.
    EXPECT_EQ(blend_evaluation({128, 128}, 0, 0, 0), (125 * 128 + 131 * 128) / 128);
    // Optimism 0 removes its term whatever the material.
    EXPECT_EQ(blend_evaluation({0, 0}, 0, 40000, 0), 0);
    // Halfmove clock 100 turns 1000 into 498 and -1000 into -498: choose terms that give 1000.
    // positional = psqt = p: nnue = 2p; with material 0 the value is 2p.
    EXPECT_EQ(blend_evaluation({500, 500}, 0, 0, 100), 498);
    EXPECT_EQ(blend_evaluation({-500, -500}, 0, 0, 100), -498);
    EXPECT_EQ(blend_evaluation({500, 500}, 0, 0, 0), 1000);
    // Clamp below the tablebase and mate range.
    EXPECT_EQ(blend_evaluation({20000, 20000}, 0, 0, 0), 31506);
    EXPECT_EQ(blend_evaluation({-20000, -20000}, 0, 0, 0), -31506);
}

// Networks whose outputs are constants: the layer stacks' output bias sets `positional`
// (bias / 16) and every other weight is zero, so the choice between them shows in the value.
class NetworkChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        networks = std::make_unique<Networks>(Networks::default_big_info(), Networks::default_small_info());
        auto big = Testing::make_zero_network<kBigWidth>();
        auto small = Testing::make_zero_network<kSmallWidth>();
        std::memcpy(static_cast<void*>(&networks->big), big.get(), sizeof *big);
        std::memcpy(static_cast<void*>(&networks->small), small.get(), sizeof *small);
        set_positional(networks->big, 1000);
        accumulators = std::make_unique<PlyAccumulators>();
        cache = std::make_unique<AccumulatorRefreshCache>();
        cache->clear(*networks);
    }
    template <std::uint32_t L>
    static void set_positional(Network<L>& n, std::int32_t positional) {
        for (auto& stack : n.stacks) stack.affine_3_bias[0] = positional * 16;
    }
    std::int32_t evaluate(const char* fen) {
        kelno::StateInfo state{};
        kelno::Position pos;
        pos.set_from_fen(fen, false, &state);
        accumulators->reset_to_root();
        return static_evaluation(*networks, pos, *accumulators, *cache, 0);
    }
    std::unique_ptr<Networks> networks;
    std::unique_ptr<PlyAccumulators> accumulators;
    std::unique_ptr<AccumulatorRefreshCache> cache;
};

TEST_F(NetworkChoice, BalanceUpTo962UsesTheBigNetwork) {
    set_positional(networks->small, 5000);
    // 962 = 2 bishops + 3 rooks - 2 pawns - 2 knights - 1 queen, White to move.
    const char* balance_962 = "qnn1k3/pp6/8/8/8/8/8/1BB1KRRR w - - 0 1";
    kelno::StateInfo state{};
    kelno::Position pos;
    pos.set_from_fen(balance_962, false, &state);
    ASSERT_EQ(material_balance(pos), 962);
    EXPECT_FALSE(use_small_network(pos));
    EXPECT_EQ(evaluate(balance_962),
              blend_evaluation({1000, 0}, 0, 534 * 2 + 2 * 825 + 3 * 1276 + 2 * 781 + 2538, 0));
    kelno::StateInfo other_state{};
    kelno::Position queen_up;
    queen_up.set_from_fen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false, &other_state);
    EXPECT_TRUE(use_small_network(queen_up));
    EXPECT_EQ(evaluate("4k3/8/8/8/8/8/8/3QK3 w - - 0 1"), blend_evaluation({5000, 0}, 0, 2538, 0));
}

TEST_F(NetworkChoice, SmallNetworkBlendWithinTheWindowIsRedoneWithTheBigNetwork) {
    const char* queen_up = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
    const std::int32_t material = 2538;
    // positional 270 blends to 276: redone, the big network's 1000 decides.
    set_positional(networks->small, 270);
    EXPECT_EQ(evaluate(queen_up), blend_evaluation({1000, 0}, 0, material, 0));
    // positional 271 blends to 277: the small network's value stands.
    set_positional(networks->small, 271);
    EXPECT_EQ(evaluate(queen_up), blend_evaluation({271, 0}, 0, material, 0));
    set_positional(networks->small, -270);
    EXPECT_EQ(evaluate(queen_up), blend_evaluation({1000, 0}, 0, material, 0));
    set_positional(networks->small, -271);
    EXPECT_EQ(evaluate(queen_up), blend_evaluation({-271, 0}, 0, material, 0));
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
