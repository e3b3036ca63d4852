// The networks of our own generator, as files and as the program's built-in copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "kelno/eval/builtin_networks.h"
#include "kelno/eval/network.h"
#include "kelno/eval/tests/random_network.h"

namespace Kelno::Eval::NNUE {
namespace {

namespace fs = std::filesystem;

// Binary mode and the stream-buffer iterator take the bytes as they are, with no newline
// translation or skipped whitespace. A file that cannot be opened gives an empty string, which
// then differs from a non-empty copy.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string builtin_bytes(BuiltinNetworkKind kind) {
    const BuiltinNetworkBytes b = builtin_network_bytes(kind);
    // The explicit size keeps zero bytes, at which a plain C-string constructor would stop.
    return std::string(reinterpret_cast<const char*>(b.data), b.size);
}

TEST(GeneratedNetworks, EmbeddedCopiesAreTheGeneratedFiles) {
    ASSERT_TRUE(register_embedded_networks());
    EXPECT_EQ(builtin_bytes(BuiltinNetworkKind::Big),
              read_file(fs::path(KELNO_TEST_NETWORK_DIR) / "nn-5e0a6b3f41c7.nnue"));
    EXPECT_EQ(builtin_bytes(BuiltinNetworkKind::Small),
              read_file(fs::path(KELNO_TEST_NETWORK_DIR) / "nn-a2d97c10e84b.nnue"));
}

// Loads a network by its default name, which selects the built-in copy, then writes it out again
// and compares the two. The embedded networks must be registered before this is called.
template <std::uint32_t L>
void check_round_trip(BuiltinNetworkKind kind) {
    // Starting from zeros, non-zero weights in the written bytes can only have come from the load.
    auto network = Testing::make_zero_network<L>();
    std::string name(Architecture<L>::default_name);
    network->load_named("", name);
    // The recorded name serves as the sign that the load took effect; without it the comparisons
    // below would mean nothing.
    ASSERT_EQ(network->file_info.current_name.view(), name);
    const std::string description(network->file_info.description.view());
    EXPECT_NE(description.find("kelno_netgen"), std::string::npos) << description;
    EXPECT_LE(description.size(), 256u);
    // Writing what was read reproduces the built-in copy byte for byte (read again after the
    // load dropped its pages from memory).
    EXPECT_EQ(Testing::network_bytes(*network, description), builtin_bytes(kind));
}

// The material networks (the built-in ones unless a trained model is built in): every weight
// but the piece-square PSQT weights is zero.
template <std::uint32_t L>
void check_material_only() {
    // A name with a folder in front differs from the default name, so the file is read and the
    // result does not depend on which network is built in.
    auto network = Testing::make_zero_network<L>();
    std::string name = (fs::path(KELNO_TEST_MATERIAL_NETWORK_DIR) / Architecture<L>::default_name).string();
    network->load_named("", name);
    ASSERT_EQ(network->file_info.current_name.view(), name);
    for (const auto& stack : network->stacks) {
        for (auto v : stack.affine_1_biases) ASSERT_EQ(v, 0);
        // With zero weights and biases the first layer gives 0 for any features, and both
        // activations map 0 to 0, so nothing about the board reaches the later layers.
        for (auto v : stack.affine_1_weights) ASSERT_EQ(v, 0);
        ASSERT_EQ(stack.affine_3_bias[0], 0);
    }
    for (auto v : network->transformer.biases) ASSERT_EQ(v, 0);
}

TEST(GeneratedNetworks, BuiltInCopiesLoadAndRoundTrip) {
    ASSERT_TRUE(register_embedded_networks());
    check_round_trip<kSmallWidth>(BuiltinNetworkKind::Small);
    check_round_trip<kBigWidth>(BuiltinNetworkKind::Big);
}

TEST(GeneratedNetworks, MaterialNetworksHoldOnlyPsqtWeights) {
    check_material_only<kSmallWidth>();
    check_material_only<kBigWidth>();
}

TEST(GeneratedNetworks, FolderOfGeneratedFilesLoadsByPath) {
    // What the judge does when KELNO_RESEAUX names the folder: the options become folder + "/" +
    // default name, which are not the default names, so the files themselves are read.
    auto network = Testing::make_zero_network<kSmallWidth>();
    std::string name = std::string(KELNO_TEST_NETWORK_DIR) + "/nn-a2d97c10e84b.nnue";
    network->load_named("", name);
    EXPECT_EQ(network->file_info.current_name.view(), name);
    EXPECT_FALSE(network->check_loaded_text(name, nullptr));
}

}  // namespace
}  // namespace Kelno::Eval::NNUE

// ---- the generated networks evaluate as the generator's closed-form formula

#include "kelno/search/reported_score.h"
#include "kelno/eval/static_evaluation.h"
#include "kelno/eval/tests/position_walk.h"
#include "tools/netgen/material_model.h"

namespace Kelno::Eval::NNUE {
namespace {

class GeneratedEvaluation : public ::testing::Test {
  protected:
    // The material networks as files: they carry the closed form whatever is built in.
    static void SetUpTestSuite() {
        // owned holds the networks, and the plain pointer only gives the tests access to them, so
        // the two are set and cleared together.
        owned = Networks::create();
        networks = owned.get();
        const std::filesystem::path folder = KELNO_TEST_MATERIAL_NETWORK_DIR;
        std::string big_name = (folder / "nn-5e0a6b3f41c7.nnue").string();
        std::string small_name = (folder / "nn-a2d97c10e84b.nnue").string();
        networks->big.load_named("", big_name);
        networks->small.load_named("", small_name);
        ASSERT_EQ(networks->big.file_info.current_name.view(), big_name);
        ASSERT_EQ(networks->small.file_info.current_name.view(), small_name);
    }
    static void TearDownTestSuite() {
        owned.reset();
        networks = nullptr;
    }
    // Works out the expected score from the board alone: occupied squares, from a1 to h8, become
    // entries of colour, type and square, and the generator's formula turns them into a score
    // using the side to move.
    static std::int32_t closed_form(const kelno::Position& pos) {
        std::vector<NetGen::PlacedPiece> pieces;
        for (int s = 0; s < 64; ++s) {
            const kelno::Piece p = pos.piece_on(kelno::Square(s));
            if (p != kelno::no_piece) pieces.push_back({kelno::colour_of(p), kelno::type_of(p), s});
        }
        return NetGen::closed_form_psqt(pieces.data(), static_cast<int>(pieces.size()), pos.side_to_move());
    }
    // Computes the material figure for blend_evaluation without going through static_evaluation:
    // 534 per pawn of either colour, so 16 * 534 = 8544 at the start of a game, plus the other
    // pieces of both sides.
    static std::int32_t material(const kelno::Position& pos) {
        return 534 * (pos.piece_count(kelno::white_pawn) + pos.piece_count(kelno::black_pawn)) +
               pos.non_pawn_material(kelno::white) + pos.non_pawn_material(kelno::black);
    }
    static inline std::unique_ptr<Networks> owned;
    static Networks* networks;
    // gtest makes a new fixture object for each test, so accumulators and cache start fresh while
    // the networks are shared.
    std::unique_ptr<PlyAccumulators> accumulators = std::make_unique<PlyAccumulators>();
    std::unique_ptr<AccumulatorRefreshCache> cache = std::make_unique<AccumulatorRefreshCache>();
};
Networks* GeneratedEvaluation::networks = nullptr;

TEST_F(GeneratedEvaluation, NetworksGiveTheClosedFormOnRandomGames) {
    // clear() takes the loaded networks, so it comes after the suite's set-up and before the first
    // evaluation.
    cache->clear(*networks);
    Testing::Random random(9);
    int positions = 0;
    for (const char* fen : Testing::kWalkFens)
        for (int game = 0; game < 4; ++game) {
            // The walk and the evaluations share one set of accumulators, so the network calls
            // must follow the move they are about. A game ends after 60 plies or as soon as
            // play_random returns false.
            Testing::PositionWalk walk(fen, *accumulators);
            for (int ply = 0; ply < 60 && walk.play_random(random); ++ply) {
                const kelno::Position& pos = walk.pos();
                const std::int32_t expected = closed_form(pos);
                const NetworkOutput big = networks->big.evaluate(pos, *accumulators, cache->big);
                const NetworkOutput small = networks->small.evaluate(pos, *accumulators, cache->small);
                // Only the PSQT weights are non-zero, so one part of the output is 0 and the other
                // carries the whole closed form.
                ASSERT_EQ(big, (NetworkOutput{0, expected})) << pos.to_fen();
                ASSERT_EQ(small, (NetworkOutput{0, expected})) << pos.to_fen();
                // Both networks have just given the same output, so this expectation holds
                // whichever of them static_evaluation uses.
                ASSERT_EQ(static_evaluation(*networks, pos, *accumulators, *cache, 0),
                          blend_evaluation({0, expected}, 0, material(pos), pos.halfmove_clock()))
                    << pos.to_fen();
                ++positions;
            }
        }
    // Guards against walks that end early and leave little compared; one starting position yields
    // at most 4 * 60 = 240.
    EXPECT_GT(positions, 500);
}

TEST_F(GeneratedEvaluation, OnePawnReadsAboutOneHundredCentipawns) {
    cache->clear(*networks);
    // In each position White is exactly one pawn ahead and to move, so the score must be positive.
    // The material ranges from a nearly full board to a single pawn because the centipawn scale
    // depends on it.
    for (const char* fen : {"rnbqkbnr/pppp1ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "r1bqkb1r/pppp1ppp/8/8/8/8/PPPPPPPP/R1BQKB1R w KQkq - 0 1",
                            "4k3/pp3ppp/8/8/8/8/PPP2PPP/4K3 w - - 0 1", "8/8/4k3/8/8/4K3/4P3/8 w - - 0 1"}) {
        kelno::StateInfo state{};
        kelno::Position pos;
        pos.set_from_fen(fen, false, &state);
        // No move leads from one FEN to the next, so what was accumulated for the previous
        // position cannot be carried over.
        accumulators->reset_to_root();
        const std::int32_t cp =
            value_to_centipawns(static_evaluation(*networks, pos, *accumulators, *cache, 0), pos);
        EXPECT_GE(cp, 70) << fen;
        EXPECT_LE(cp, 140) << fen;
    }
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
