// Perft against the published node counts of the perft suite: the quick run goes to depth
// 4, the slow label to depth 5 for every line and depth 6 for the start position and the
// second line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelno/search/movegen.h"
#include "kelno/search/perft.h"
#include "kelno/search/position.h"

namespace kelno {
namespace {

struct SuiteLine {
    std::string fen;
    std::vector<std::uint64_t> counts;  // counts[d - 1] is the count at depth d
};

std::vector<SuiteLine> read_suite() {
    std::vector<SuiteLine> lines;
    std::ifstream in(std::string(BRISEL_TESTDATA_DIR) + "/chess/perftsuite.epd");
    std::string text;
    while (std::getline(in, text)) {
        const std::size_t semicolon = text.find(';');
        if (semicolon == std::string::npos) continue;
        SuiteLine line;
        line.fen = text.substr(0, semicolon);
        std::istringstream fields(text.substr(semicolon));
        std::string depth_tag;
        std::uint64_t count;
        while (fields >> depth_tag >> count) line.counts.push_back(count);
        lines.push_back(line);
    }
    return lines;
}

const std::vector<SuiteLine>& suite() {
    static const std::vector<SuiteLine> lines = read_suite();
    return lines;
}

std::uint64_t count_nodes(const std::string& fen, int depth) {
    return perft_from_fen(fen, depth, false, [](std::string_view, std::uint64_t) {});
}

void check_suite_to_depth(int min_depth, int max_depth) {
    if (suite().empty()) GTEST_SKIP() << "perftsuite.epd not found under " << BRISEL_TESTDATA_DIR << "/chess";
    ASSERT_EQ(suite().size(), 85u);
    for (const SuiteLine& line : suite()) {
        for (int depth = min_depth; depth <= max_depth && depth <= int(line.counts.size()); ++depth)
            EXPECT_EQ(count_nodes(line.fen, depth), line.counts[depth - 1]) << line.fen << " depth " << depth;
    }
}

TEST(PerftSuite, EveryLineToDepthFour) { check_suite_to_depth(1, 4); }

TEST(PerftSuite, EveryLineAtDepthFiveSlow) { check_suite_to_depth(5, 5); }

TEST(PerftSuite, StartPositionAndSecondLineAtDepthSixSlow) {
    if (suite().size() < 2)
        GTEST_SKIP() << "perftsuite.epd not found under " << BRISEL_TESTDATA_DIR << "/chess";
    EXPECT_EQ(count_nodes(suite()[0].fen, 6), suite()[0].counts.at(5));
#ifndef BRISEL_SANITIZED
    // The suite stops the second line at depth 5; its published depth-6 count is 8,031,647,685.
    // Eight billion nodes take many minutes under the sanitizers, which add nothing over the
    // depth-5 run there; the native and Windows builds count them.
    EXPECT_EQ(count_nodes(suite()[1].fen, 6), 8031647685ull);
#endif
}

// The root of perft: one line per legal move, in generation order, with its count.
TEST(Perft, RootLinesComeInGenerationOrderWithTheirCounts) {
    std::vector<std::pair<std::string, std::uint64_t>> lines;
    const std::uint64_t total = perft_from_fen(
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, false,
        [&](std::string_view text, std::uint64_t count) { lines.emplace_back(std::string(text), count); });
    EXPECT_EQ(total, 400u);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front().first, "a2a3");
    EXPECT_EQ(lines.back().first, "g1h3");
    for (const auto& [text, count] : lines) EXPECT_EQ(count, 20u) << text;
}

TEST(Perft, DepthOneAndZeroCountTheLegalMovesWithoutMakingThem) {
    for (int depth : {0, 1}) {
        int lines = 0;
        const std::uint64_t total = perft_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                                   depth, false, [&](std::string_view, std::uint64_t count) {
                                                       EXPECT_EQ(count, 1u);
                                                       ++lines;
                                                   });
        EXPECT_EQ(total, 20u) << "depth " << depth;
        EXPECT_EQ(lines, 20);
    }
}

TEST(Perft, MatedOrStalematedRootCountsZeroAndPrintsNothing) {
    for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // mated
                            "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {                              // stalemate
        for (int depth : {0, 1, 3}) {
            int lines = 0;
            EXPECT_EQ(perft_from_fen(fen, depth, false, [&](std::string_view, std::uint64_t) { ++lines; }),
                      0u);
            EXPECT_EQ(lines, 0);
        }
    }
}

// Castling is written as the king's two-square move unless Chess960 is on.
TEST(Perft, RootLinesWriteCastlingByTheChess960Flag) {
    const char* fen = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    for (bool chess960 : {false, true}) {
        std::vector<std::string> texts;
        perft_from_fen(fen, 1, chess960,
                       [&](std::string_view text, std::uint64_t) { texts.emplace_back(text); });
        const std::string castle = chess960 ? "e1h1" : "e1g1";
        EXPECT_EQ(std::count(texts.begin(), texts.end(), castle), 1) << castle;
    }
}

// Chess960 positions with the published counts of their usual test set.
TEST(Perft, Chess960CastlingPositions) {
    struct Case {
        const char* fen;
        int depth;
        std::uint64_t nodes;
    };
    const Case cases[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 4, 326672},
        {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 4, 667366},
    };
    for (const Case& c : cases)
        EXPECT_EQ(perft_from_fen(c.fen, c.depth, true, [](std::string_view, std::uint64_t) {}), c.nodes)
            << c.fen;
}

}  // namespace
}  // namespace kelno
