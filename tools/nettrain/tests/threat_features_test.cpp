// The trainer's threat features, found from a training record, are the engine's: the same
// indices for both perspectives, and factor rows that are those the generator expands each
// index from.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "kelno/eval/accumulators.h"
#include "kelno/eval/tests/position_walk.h"
#include "kelno/eval/threat_features.h"
#include "tools/netgen/threat_numbering.h"
#include "tools/nettrain/position_features.h"
#include "tools/selfplay/self_play.h"

namespace Kelno::Training {
namespace {

using Eval::NNUE::PlyAccumulators;
using Eval::NNUE::ThreatFeatures;
using Eval::NNUE::ThreatIndexList;
using Eval::NNUE::Testing::PositionWalk;

std::vector<std::uint32_t> engine_indices(const kelno::Position& pos, int colour) {
    ThreatIndexList list;
    ThreatFeatures::append_active(colour, pos, list);
    std::vector<std::uint32_t> v(list.begin(), list.end());
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::uint32_t> trainer_indices(const PerspectiveFeatures& f) {
    std::vector<std::uint32_t> v(f.threat_index, f.threat_index + f.threats);
    std::sort(v.begin(), v.end());
    return v;
}

// Both perspectives agree with the engine, and the aggregated factor rows are exactly those of
// the generator's table for the listed indices.
void expect_same_threats(const kelno::Position& pos) {
    PositionFeatures f;
    ASSERT_TRUE(extract_features(SelfPlay::pack_position(pos, 0), &f, true)) << pos.to_fen();
    const int us = static_cast<int>(pos.side_to_move());
    for (int v = 0; v < 2; ++v) {
        const int colour = v == 0 ? us : 1 - us;
        const PerspectiveFeatures& pf = f.view[v];
        ASSERT_EQ(trainer_indices(pf), engine_indices(pos, colour)) << pos.to_fen() << " view " << colour;
        std::map<std::uint32_t, int> expected, found;
        for (int i = 0; i < pf.threats; ++i) {
            const NetGen::ThreatFeatureRows& r = NetGen::threat_feature_rows()[pf.threat_index[i]];
            ASSERT_NE(r.pair, NetGen::kNoThreatRow) << pf.threat_index[i];
            ++expected[r.pair];
            ++expected[r.attacker];
            ++expected[r.target];
        }
        for (int i = 0; i < pf.threat_rows; ++i) found[pf.threat_row[i]] += pf.threat_uses[i];
        ASSERT_EQ(found, expected) << pos.to_fen() << " view " << colour;
    }
}

TEST(ThreatFeatures, KnownThreatsHaveTheirIndices) {
    struct Case {
        const char* fen;
        int colour;  // perspective
        std::vector<std::uint32_t> indices;
    };
    const Case cases[] = {
        // The knight on g1 attacks the pawn on e2 (the king attacks it too, a second feature).
        {"4k3/8/8/8/8/8/4P3/4K1N1 w - - 0 1", 0, {}},
        {"4k3/8/8/8/8/8/4P3/4K1N1 w - - 0 1", 1, {}},
        // Knights attacking each other: one feature, the Black knight's word.
        {"7k/8/4n3/8/3N4/8/8/4K3 w - - 0 1", 0, {41007}},
        // Pawns: only the Black pawn's attack counts, and the mirrored board gives one less.
        {"7k/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 0, {39977}},
        {"7k/8/8/3p4/4P3/8/8/2K5 w - - 0 1", 0, {39976}},
        {"7k/8/8/8/3P4/4P3/8/7K w - - 0 1", 0, {20}},
        // A king next to a queen is no feature.
        {"7k/8/8/8/8/8/3q4/4K3 w - - 0 1", 0, {}},
    };
    auto accumulators = std::make_unique<PlyAccumulators>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        PositionWalk walk(c.fen, *accumulators);
        expect_same_threats(walk.pos());
        const std::vector<std::uint32_t> engine = engine_indices(walk.pos(), c.colour);
        if (c.indices.empty()) continue;
        EXPECT_EQ(engine, c.indices);
    }
    // The knight on g1 against the pawn on e2: 506 for White, 42,762 for Black.
    PositionWalk walk("4k3/8/8/8/8/8/4P3/4K1N1 w - - 0 1", *accumulators);
    PositionFeatures f;
    ASSERT_TRUE(extract_features(SelfPlay::pack_position(walk.pos(), 0), &f, true));
    const std::vector<std::uint32_t> white = trainer_indices(f.view[0]), black = trainer_indices(f.view[1]);
    EXPECT_NE(std::find(white.begin(), white.end(), 506u), white.end());
    EXPECT_NE(std::find(black.begin(), black.end(), 42762u), black.end());
    // In the oriented frame (king on e1: files mirrored) the knight stands on b1, the pawn on d2.
    EXPECT_EQ(NetGen::threat_index(2, 1, 1, 11), 506u);
}

TEST(ThreatFeatures, RandomGamesGiveTheEnginesThreats) {
    auto accumulators = std::make_unique<PlyAccumulators>();
    Eval::NNUE::Testing::Random random(17);
    int positions = 0, threats = 0;
    for (const char* fen : Eval::NNUE::Testing::kWalkFens)
        for (int game = 0; game < 6; ++game) {
            PositionWalk walk(fen, *accumulators);
            for (int ply = 0; ply < 80 && walk.play_random(random); ++ply) {
                expect_same_threats(walk.pos());
                if (HasFatalFailure()) return;
                PositionFeatures f;
                extract_features(SelfPlay::pack_position(walk.pos(), 0), &f, true);
                threats += f.view[0].threats + f.view[1].threats;
                ++positions;
            }
        }
    EXPECT_GT(positions, 1000);
    EXPECT_GT(threats, 10 * positions);  // the walks are not made of bare kings
}

// Without threats asked for, none are listed (the small network's and the plain trainer's
// path stays as it was).
TEST(ThreatFeatures, OnlyFoundWhenAskedFor) {
    auto accumulators = std::make_unique<PlyAccumulators>();
    PositionWalk walk(Eval::NNUE::Testing::kWalkFens[1], *accumulators);
    PositionFeatures f;
    ASSERT_TRUE(extract_features(SelfPlay::pack_position(walk.pos(), 0), &f));
    EXPECT_EQ(f.view[0].threats + f.view[1].threats + f.view[0].threat_rows + f.view[1].threat_rows, 0);
}

}  // namespace
}  // namespace Kelno::Training
