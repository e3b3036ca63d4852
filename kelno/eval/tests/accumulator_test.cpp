// Incrementally kept accumulators against a computation from scratch, over random move
// sequences with every kind of move, for both feature sets.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "kelno/eval/accumulators.h"
#include "kelno/eval/layer_stack.h"
#include "kelno/eval/tests/position_walk.h"
#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

using Testing::PositionWalk;
using Testing::Random;

// One random network pair for the whole binary: the big one takes a second to fill.
class NetworkPair {
  public:
    // The pair is built on the first call and shared by the tests after that. It is handed out as
    // const, so a test that needs other weights has to work on a copy.
    static const Networks& get() {
        static const NetworkPair pair;
        return *pair.networks_;
    }

  private:
    NetworkPair()
        : networks_(
              std::make_unique<Networks>(Networks::default_big_info(), Networks::default_small_info())) {
        // The seeds are fixed, so a failure repeats with the same weights. The random networks are
        // copied byte by byte over the members of the Networks object, and the temporaries are
        // freed when the constructor ends.
        auto big = Testing::make_random_network<kBigWidth>(101);
        auto small = Testing::make_random_network<kSmallWidth>(102);
        std::memcpy(static_cast<void*>(&networks_->big), big.get(), sizeof *big);
        std::memcpy(static_cast<void*>(&networks_->small), small.get(), sizeof *small);
    }
    std::unique_ptr<Networks> networks_;
};

template <std::uint32_t L>
::testing::AssertionResult matches_reference(const Network<L>& network, const kelno::Position& pos,
                                             const Accumulator<L>& acc) {
    for (int view = 0; view < 2; ++view) {
        // The flag is tested first, because the arrays of a view that is not computed say nothing
        // about the position. The comparison is then exact to the bit; no tolerance is allowed.
        if (!acc.computed[view]) return ::testing::AssertionFailure() << "view " << view << " not computed";
        std::int16_t expected[L];
        std::int32_t psqt[kPsqtBuckets];
        Testing::reference_piece_square(network, pos, view, expected, psqt);
        if (std::memcmp(expected, acc.accumulation[view], sizeof expected) != 0)
            return ::testing::AssertionFailure() << "piece-square accumulation differs, view " << view;
        if (std::memcmp(psqt, acc.psqt_values[view], sizeof psqt) != 0)
            return ::testing::AssertionFailure() << "piece-square PSQT differs, view " << view;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult threats_match_reference(const BigNetwork& network, const kelno::Position& pos,
                                                   const Accumulator<kBigWidth>& acc) {
    for (int view = 0; view < 2; ++view) {
        if (!acc.computed[view])
            return ::testing::AssertionFailure() << "threat view " << view << " not computed";
        std::int16_t expected[kBigWidth];
        std::int32_t psqt[kPsqtBuckets];
        Testing::reference_threats(network, pos, view, expected, psqt);
        if (std::memcmp(expected, acc.accumulation[view], sizeof expected) != 0)
            return ::testing::AssertionFailure() << "threat accumulation differs, view " << view;
        if (std::memcmp(psqt, acc.psqt_values[view], sizeof psqt) != 0)
            return ::testing::AssertionFailure() << "threat PSQT differs, view " << view;
    }
    return ::testing::AssertionSuccess();
}

// A ply stack with its refresh cache. The cache is cleared for the given networks before its first
// use, so an Evaluator should be used with those networks only.
struct Evaluator {
    std::unique_ptr<PlyAccumulators> accumulators = std::make_unique<PlyAccumulators>();
    std::unique_ptr<AccumulatorRefreshCache> cache = std::make_unique<AccumulatorRefreshCache>();
    explicit Evaluator(const Networks& n) { cache->clear(n); }
};

// Walks random games; evaluates at random plies (so stretches of plies stay unevaluated and
// are caught up forward, refreshed and filled backward, or double-stepped) and compares.
template <std::uint32_t L>
void walk_and_compare(std::uint64_t seed, int games, int plies) {
    const Networks& networks = NetworkPair::get();
    const Network<L>& network = [&]() -> const Network<L>& {
        if constexpr (L == kBigWidth)
            return networks.big;
        else
            return networks.small;
    }();
    // Two evaluators run side by side: e keeps its stack through a walk and so works
    // incrementally, while the stack of fresh is reset before each comparison.
    Evaluator e(networks);
    Evaluator fresh(networks);
    Random random(seed);
    Testing::MoveKindCounts total;
    for (int game = 0; game < games; ++game) {
        const char* fen = Testing::kWalkFens[game % Testing::kWalkFens.size()];
        PositionWalk walk(fen, *e.accumulators);
        for (int ply = 0; ply < plies; ++ply) {
            // The limit of 200 keeps the stack bounded when a walk has more plies than that, as
            // the 300-ply walks do. The random undo of several plies returns to entries that may
            // or may not have been computed, which pure forward play would not reach.
            if (walk.depth() >= 200 || (walk.depth() > 0 && random.range(0, 9) == 0)) {
                for (int n = random.range(1, 3); n > 0 && walk.depth() > 0; --n) walk.undo();
            } else if (!walk.play_random(random)) {
                walk.undo();
            }
            // Skipped plies leave gaps of varying length, so that the next evaluation has to
            // bridge several moves at once.
            if (random.range(0, 2) != 0) continue;  // leave this ply unevaluated
            walk.mark_evaluated();
            const NetworkOutput out = network.evaluate(walk.pos(), *e.accumulators, e.cache->part<L>());
            // The accumulators are checked before the output, so a failure names the view and the
            // part that differs. The position and the seed, game and ply are printed to make the
            // case repeatable.
            ASSERT_TRUE(matches_reference(network, walk.pos(),
                                          piece_square_accumulator<L>(e.accumulators->top_piece_square())))
                << walk.pos().to_fen() << " seed " << seed << " game " << game << " ply " << ply;
            if constexpr (L == kBigWidth) {
                ASSERT_TRUE(
                    threats_match_reference(network, walk.pos(), e.accumulators->top_threat().threats))
                    << walk.pos().to_fen() << " seed " << seed << " game " << game << " ply " << ply
                    << " after " << walk.history();
            }
            // Only the stack is reset, not the cache, so the refresh works with the entries
            // earlier positions left in it. Its output must still equal the incremental one.
            fresh.accumulators->reset_to_root();
            ASSERT_EQ(network.evaluate(walk.pos(), *fresh.accumulators, fresh.cache->part<L>()), out)
                << walk.pos().to_fen();
        }
        const auto& c = walk.counts();
        total.capture += c.capture;
        total.en_passant += c.en_passant;
        total.promotion += c.promotion;
        total.capturing_promotion += c.capturing_promotion;
        total.castling += c.castling;
        total.king_moves += c.king_moves;
    }
    // These counts guard the test itself: if a new seed or a shorter walk left out a kind of move,
    // en passant for instance, the comparisons could pass without having covered it.
    EXPECT_GT(total.capture, 0);
    EXPECT_GT(total.en_passant, 0);
    EXPECT_GT(total.promotion, 0);
    EXPECT_GT(total.capturing_promotion, 0);
    EXPECT_GT(total.castling, 0);
    EXPECT_GT(total.king_moves, 0);
}

TEST(Accumulators, SmallNetworkIncrementalEqualsRefresh) { walk_and_compare<kSmallWidth>(1, 24, 120); }

TEST(Accumulators, BigNetworkIncrementalEqualsRefresh) { walk_and_compare<kBigWidth>(2, 12, 60); }

// Runs 120 * 300 = 36000 steps on the small network and 60 * 200 = 12000 on the big one. A fatal
// assertion leaves only the helper it occurs in, so the second walk still runs after a failure in
// the first.
TEST(Accumulators, SlowLongWalksOnBothNetworks) {
    walk_and_compare<kSmallWidth>(3, 120, 300);
    walk_and_compare<kBigWidth>(4, 60, 200);
}

// Looks at which plies were computed, not just at the values. The stack and cache are new for each
// test, while the networks are shared. networks has to be declared before e and small, since
// members are initialised in the order of declaration and both use it.
class AccumulatorWalkSteps : public ::testing::Test {
  protected:
    const Networks& networks = NetworkPair::get();
    Evaluator e{networks};
    const SmallNetwork& small = networks.small;

    bool computed(std::uint64_t ply, int view) {
        return e.accumulators->piece_square_entry(ply).small.computed[view];
    }
};

// The root is evaluated before the moves, so there is a computed ply to start from. Playing moves
// computes nothing, as ply 1 shows; the single evaluation at ply 3 then has to leave plies 1 to 3
// computed for both views.
TEST_F(AccumulatorWalkSteps, QuietPliesAreCaughtUpForwardOnce) {
    PositionWalk walk(Testing::kWalkFens[0], *e.accumulators);
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    ASSERT_TRUE(computed(0, 0));
    walk.play("g1f3");
    walk.play("g8f6");
    walk.play("b1c3");
    EXPECT_FALSE(computed(1, 0));
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    for (int ply = 1; ply <= 3; ++ply) EXPECT_TRUE(computed(ply, 0) && computed(ply, 1)) << ply;
}

// The same moves without the first evaluation: no ply is computed when the evaluation at ply 3
// begins, yet it must leave plies 0 to 3 computed, including the root it never visited as the top.
TEST_F(AccumulatorWalkSteps, WithoutAComputedRootTheTopIsRefreshedAndFilledBackward) {
    PositionWalk walk(Testing::kWalkFens[0], *e.accumulators);
    walk.play("g1f3");
    walk.play("g8f6");
    walk.play("b1c3");
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    for (int ply = 0; ply <= 3; ++ply) EXPECT_TRUE(computed(ply, 0) && computed(ply, 1)) << ply;
}

// The two views take different ways to the same top. White's king moves at ply 3, so view 0 is
// computed at plies 3 and 4 but not at 1 and 2. View 1 is not affected by that king and is carried
// forward from the root through plies 1 to 4.
TEST_F(AccumulatorWalkSteps, KingMoveRefreshesOnlyThatView) {
    PositionWalk walk("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", *e.accumulators);
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    walk.play("a2a3");
    walk.play("a7a6");
    walk.play("e1d1");  // ply 3: White's king
    walk.play("h7h6");
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    EXPECT_FALSE(computed(1, 0));  // before the king move, White's side is not filled
    EXPECT_TRUE(computed(2, 0) == false);
    EXPECT_TRUE(computed(3, 0) && computed(4, 0));
    for (int ply = 1; ply <= 4; ++ply) EXPECT_TRUE(computed(ply, 1)) << ply;  // Black went forward
}

// The knight that arrives on d5 at ply 1 is taken there at ply 2, so both moves are applied
// together and ply 1 stays uncomputed in both views. After the undo ply 1 is the top itself, and
// the next evaluation has to compute it exactly.
TEST_F(AccumulatorWalkSteps, CaptureOfTheLastMovedPieceIsOneDoubleStep) {
    PositionWalk walk("4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", *e.accumulators);
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    walk.play("c3d5");
    walk.play("e6d5");
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    EXPECT_FALSE(computed(1, 0));
    EXPECT_FALSE(computed(1, 1));
    EXPECT_TRUE(computed(2, 0) && computed(2, 1));
    EXPECT_TRUE(matches_reference(small, walk.pos(), e.accumulators->top_piece_square().small));
    walk.undo();
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    EXPECT_TRUE(computed(1, 0) && computed(1, 1));
    EXPECT_TRUE(matches_reference(small, walk.pos(), e.accumulators->top_piece_square().small));
}

TEST_F(AccumulatorWalkSteps, RefreshCacheEntryIsStableForTheSameBoard) {
    PositionWalk walk(Testing::kWalkFens[1], *e.accumulators);
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    const int ksq = walk.pos().king_square(kelno::white);
    // This must be a copy: a reference would compare the entry with itself. Resetting the stack
    // makes the second evaluation refresh from the cache, and with an unchanged board it has
    // nothing to add or remove, so the entry has to stay the same byte for byte.
    const auto before = e.cache->small[ksq][0];
    e.accumulators->reset_to_root();
    small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
    EXPECT_EQ(std::memcmp(&before, &e.cache->small[ksq][0], sizeof before), 0);
}

TEST(AccumulatorsSimd, VectorAndScalarEvaluationsAgree) {
    const Networks& networks = NetworkPair::get();
    const SimdLevel best = best_simd_level();
    // With scalar as the best level both runs would use the same kernels and the comparison would
    // show nothing.
    if (best == SimdLevel::Scalar) GTEST_SKIP() << "no vector kernels in this build or on this processor";
    // Each run starts from a new evaluator and the same random seed, so both levels see the same
    // moves and their outputs can be compared index by index.
    auto run = [&](SimdLevel level) {
        EXPECT_TRUE(set_active_simd_level(level));
        Evaluator e(networks);
        Random random(77);
        std::vector<NetworkOutput> outputs;
        for (const char* fen : Testing::kWalkFens) {
            PositionWalk walk(fen, *e.accumulators);
            for (int ply = 0; ply < 40 && walk.play_random(random); ++ply) {
                outputs.push_back(networks.big.evaluate(walk.pos(), *e.accumulators, e.cache->big));
                outputs.push_back(networks.small.evaluate(walk.pos(), *e.accumulators, e.cache->small));
            }
        }
        return outputs;
    };
    const auto vector_outputs = run(best);
    const auto scalar_outputs = run(SimdLevel::Scalar);
    // The active level outlives this test, so it is set back to the best one for those that
    // follow.
    set_active_simd_level(best);
    EXPECT_EQ(vector_outputs, scalar_outputs);
    EXPECT_GT(vector_outputs.size(), 100u);
}

}  // namespace
}  // namespace Kelno::Eval::NNUE

namespace Kelno::Eval::NNUE {
namespace {

class BigAccumulatorSteps : public ::testing::Test {
  protected:
    const Networks& networks = NetworkPair::get();
    Evaluator e{networks};
    const BigNetwork& big = networks.big;
    ::testing::AssertionResult check(const PositionWalk& walk) {
        // The evaluation has to come first, since it is what brings the top of the stack up to
        // date. Threats are compared before piece-square values, so a failure in both is reported
        // as one in the threats.
        big.evaluate(walk.pos(), *e.accumulators, e.cache->big);
        auto r = threats_match_reference(big, walk.pos(), e.accumulators->top_threat().threats);
        if (!r) return r << " at " << walk.pos().to_fen();
        return matches_reference(big, walk.pos(), e.accumulators->top_piece_square().big);
    }
};

TEST_F(BigAccumulatorSteps, RecaptureIsOneDoubleStep) {
    // The knight on d5 attacks the rook on e7, so d5 is an attacker the capture removes.
    PositionWalk walk("4k3/4r3/4p3/8/8/2N5/8/4K3 w - - 0 1", *e.accumulators);
    EXPECT_TRUE(check(walk));
    walk.play("c3d5");
    walk.play("e6d5");
    EXPECT_TRUE(check(walk));
    // Ply 1 was passed over by the double step. The check after the undo makes it the top, so it
    // is then computed on its own and compared.
    EXPECT_FALSE(e.accumulators->threat_entry(1).threats.computed[0]);
    walk.undo();
    EXPECT_TRUE(check(walk));
}

// Without the rook on e7 the knight on d5 attacks no piece. The two feature sets then part ways:
// the threat accumulators pass through ply 1, while the piece-square ones still skip it in a
// double step.
TEST_F(BigAccumulatorSteps, RecaptureOfAPieceThatAttacksNothingTakesTwoSingleSteps) {
    PositionWalk walk("4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", *e.accumulators);
    EXPECT_TRUE(check(walk));
    walk.play("c3d5");
    walk.play("e6d5");
    EXPECT_TRUE(check(walk));
    EXPECT_TRUE(e.accumulators->threat_entry(1).threats.computed[0]);
    EXPECT_FALSE(e.accumulators->piece_square_entry(1).big.computed[0]);
}

TEST_F(BigAccumulatorSteps, CapturingPromotionAfterAnOpenedLineStaysExact) {
    // The king step opens the first rank, so the rook on a1 becomes an attacker; then the pawn
    // takes that rook and promotes on a1.
    PositionWalk walk("4k3/8/8/8/8/8/1p6/R3K2R w - - 0 1", *e.accumulators);
    EXPECT_TRUE(check(walk));
    // No check is made between the two moves, so the king step and the capturing promotion have to
    // be caught up by one evaluation.
    walk.play("e1e2");
    walk.play("b2a1n");
    EXPECT_TRUE(check(walk));
}

TEST_F(BigAccumulatorSteps, BackwardFillAfterARefresh) {
    PositionWalk walk(Testing::kWalkFens[1], *e.accumulators);
    // Four plies, two of them consecutive captures on c3, are played before anything is evaluated.
    // The check at the top forces a refresh; going back ply by ply then compares the entries below
    // it, down to the root.
    walk.play("e2a6");
    walk.play("b4c3");
    walk.play("d2c3");
    walk.play("e7a3");
    EXPECT_TRUE(check(walk));
    while (walk.depth() > 0) {
        walk.undo();
        EXPECT_TRUE(check(walk)) << walk.depth();
    }
}

}  // namespace
}  // namespace Kelno::Eval::NNUE

namespace Kelno::Eval::NNUE {
namespace {

// The random pair with the big network's threat weights (rows and PSQT weights) cleared, its
// flag set as a load would set it.
class ZeroThreatPair {
  public:
    // Not const, because a test switches the flag to choose the path. The object is shared, so
    // whoever changes the flag has to put it back.
    static Networks& get() {
        static ZeroThreatPair pair;
        return *pair.networks_;
    }

  private:
    ZeroThreatPair()
        : networks_(
              std::make_unique<Networks>(Networks::default_big_info(), Networks::default_small_info())) {
        // Starting from a copy leaves the shared random pair untouched. The flag is worked out
        // after both weight arrays are cleared; taken earlier, it would describe the random
        // weights.
        std::memcpy(static_cast<void*>(networks_.get()), &NetworkPair::get(), sizeof(Networks));
        auto& ft = networks_->big.transformer;
        std::memset(ft.threat_weights, 0, sizeof ft.threat_weights);
        std::memset(ft.threat_psqt_weights, 0, sizeof ft.threat_psqt_weights);
        networks_->big.threat_weights_zero = networks_->big.all_threat_weights_zero();
    }
    std::unique_ptr<Networks> networks_;
};

// Every output of both networks (and the big network's trace now and then) along random
// walks, evaluated at random plies as walk_and_compare does; `track_threats` as the stack's
// root is reset.
std::vector<std::int32_t> walk_outputs(const Networks& networks, bool track_threats, std::uint64_t seed) {
    Evaluator e(networks);
    Random random(seed);
    std::vector<std::int32_t> outputs;
    for (int game = 0; game < 8; ++game) {
        PositionWalk walk(Testing::kWalkFens[std::size_t(game) % Testing::kWalkFens.size()], *e.accumulators);
        // This comes before the first move of the game, so its plies are pushed with the chosen
        // tracking.
        e.accumulators->reset_to_root(track_threats);
        for (int ply = 0; ply < 60; ++ply) {
            if (walk.depth() > 0 && random.range(0, 7) == 0) {
                for (int n = random.range(1, 3); n > 0 && walk.depth() > 0; --n) walk.undo();
            } else if (!walk.play_random(random)) {
                walk.undo();
            }
            if (random.range(0, 2) == 0) continue;
            // Outputs never influence the random draws. Two calls with equal seeds therefore walk
            // the same positions and return vectors that match entry by entry, whatever the path.
            const NetworkOutput big = networks.big.evaluate(walk.pos(), *e.accumulators, e.cache->big);
            const NetworkOutput small = networks.small.evaluate(walk.pos(), *e.accumulators, e.cache->small);
            outputs.insert(outputs.end(), {big.positional, big.psqt, small.positional, small.psqt});
            if (ply % 16 == 0) {
                // The trace runs on a ply that has just been evaluated, so it also shows that the
                // per-bucket values agree between the paths, not only those of the bucket in use.
                const NetworkTrace t = networks.big.trace_evaluate(walk.pos(), *e.accumulators, e.cache->big);
                outputs.insert(outputs.end(), std::begin(t.bucket_psqt), std::end(t.bucket_psqt));
                outputs.insert(outputs.end(), std::begin(t.bucket_positional), std::end(t.bucket_positional));
            }
        }
    }
    return outputs;
}

// The record pointer is null on a stack that does not track, so code that fills in the records has
// to test it. Resetting without an argument turns tracking on again, and the first push then hands
// out the record of ply 1.
TEST(ThreatSkipping, OnlyATrackingStackHandsOutThreatRecords) {
    auto accumulators = std::make_unique<PlyAccumulators>();
    accumulators->reset_to_root(false);
    EXPECT_FALSE(accumulators->tracks_threats());
    EXPECT_EQ(accumulators->push_ply().threat_change, nullptr);
    accumulators->reset_to_root();
    EXPECT_TRUE(accumulators->tracks_threats());
    EXPECT_EQ(accumulators->push_ply().threat_change, &accumulators->threat_entry(1).threat_change);
}

// The skipping path (threat weights zero: no threat records, no threat accumulators) and the
// full one (the same parameters with the flag cleared, threats tracked) give the same values.
TEST(ThreatSkipping, ZeroThreatWeightsEvaluateAlikeOnBothPaths) {
    Networks& networks = ZeroThreatPair::get();
    ASSERT_TRUE(networks.big.threat_weights_zero);
    // Three runs over the same walks: without records and with the flag set, with records that the
    // set flag leaves unread, and with the flag cleared so that the zero weights are really
    // applied.
    const auto skipping = walk_outputs(networks, false, 5);
    const auto records_unread = walk_outputs(networks, true, 5);
    networks.big.threat_weights_zero = false;
    const auto full = walk_outputs(networks, true, 5);
    // Restored for later users of the shared pair.
    networks.big.threat_weights_zero = true;
    // Two empty vectors would be equal as well, so the size is checked too.
    EXPECT_GT(skipping.size(), 500u);
    EXPECT_EQ(skipping, full);
    EXPECT_EQ(records_unread, full);
}

// A network with threat weights on a stack that records no threats: the threat accumulators
// are rebuilt from the position, so the values are those of the tracked stack.
TEST(ThreatSkipping, ThreatWeightsOnAnUntrackedStackStayExact) {
    const Networks& networks = NetworkPair::get();
    // With the flag set the threats would be skipped and both runs would agree for the wrong
    // reason.
    ASSERT_FALSE(networks.big.threat_weights_zero);
    const auto untracked = walk_outputs(networks, false, 6);
    const auto tracked = walk_outputs(networks, true, 6);
    EXPECT_GT(tracked.size(), 500u);
    EXPECT_EQ(untracked, tracked);

    // Equal outputs could hide a difference in the accumulators, so the threat values are also
    // compared with the reference after each of three moves, two of them captures.
    Evaluator e(networks);
    PositionWalk walk(Testing::kWalkFens[1], *e.accumulators);
    e.accumulators->reset_to_root(false);
    for (const char* move : {"e2a6", "b4c3", "d2c3"}) {
        walk.play(move);
        networks.big.evaluate(walk.pos(), *e.accumulators, e.cache->big);
        EXPECT_TRUE(threats_match_reference(networks.big, walk.pos(), e.accumulators->top_threat().threats))
            << move;
    }
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
