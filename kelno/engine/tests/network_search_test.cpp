// Fixed-depth searches on the networks. When every threat weight of the big network is zero
// (as in the built-in networks) the search records no threat changes and the evaluation
// leaves the threat accumulators out; the same parameters with that noted otherwise take the
// full path, and both must search the same tree.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kelno/engine/network_evaluation_link.h"
#include "kelno/eval/network.h"
#include "kelno/eval/network_replicas.h"
#include "kelno/search/bench/search_session.h"

namespace kelno {
namespace {

namespace NNUE = Kelno::Eval::NNUE;

struct SearchResult {
    std::string best;
    std::uint64_t nodes;
};

// One thread, a fresh table, the networks replicated as the engine replicates them.
SearchResult search(const NNUE::Networks& networks, const char* fen, int depth) {
    Kelno::Eval::NumaReplicaRegistry registry(Kelno::Eval::NumaConfig::single_node(1));
    Kelno::Eval::ReplicatedNetworks replicas(registry, networks);
    // A shared copy is found by the content hash, which does not cover the threat weights:
    // each caller names its networks apart.
    EXPECT_EQ(replicas.primary().big.threat_weights_zero, networks.big.threat_weights_zero);
    const EvaluationNetworks link{&replicas};
    SearchSession session(1, 16, &link);
    session.set_position(fen);
    LimitsType limits;
    limits.depth = depth;
    const std::string best = session.go(limits);
    return {best, session.pool.total_nodes()};
}

class NetworkSearch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        networks = NNUE::Networks::create().release();
        std::string big, small;
        networks->big.load_named("", big);
        networks->small.load_named("", small);
    }
    static void TearDownTestSuite() {
        delete networks;
        networks = nullptr;
    }
    static NNUE::Networks* networks;
};

NNUE::Networks* NetworkSearch::networks = nullptr;

TEST_F(NetworkSearch, ZeroThreatWeightsSearchTheSameTreeOnBothPaths) {
    ASSERT_TRUE(networks->big.initialised && networks->small.initialised);
    NNUE::BigNetwork& big = networks->big;
    // Whatever the built-in networks hold, the case needs zero threat weights.
    std::memset(big.transformer.threat_weights, 0, sizeof big.transformer.threat_weights);
    std::memset(big.transformer.threat_psqt_weights, 0, sizeof big.transformer.threat_psqt_weights);
    struct Case {
        const char* fen;
        int depth;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 9},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 8},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 12},
        {"r3k2r/1P4P1/8/3pP3/8/8/1p4p1/R3K2R w KQkq d6 0 1", 7},
    };
    for (const Case& c : cases) {
        big.file_info.description.assign("threat weights zero, skipped");
        big.threat_weights_zero = true;
        const SearchResult skipping = search(*networks, c.fen, c.depth);
        big.file_info.description.assign("threat weights zero, full path");
        big.threat_weights_zero = false;
        const SearchResult full = search(*networks, c.fen, c.depth);
        EXPECT_EQ(skipping.best, full.best) << c.fen;
        EXPECT_EQ(skipping.nodes, full.nodes) << c.fen;
        EXPECT_GT(full.nodes, 1000u) << c.fen;
    }
}

}  // namespace
}  // namespace kelno
