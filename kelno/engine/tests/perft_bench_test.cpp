// Perft through the UCI loop against the reference counts, and the bench: its node count
// is the same on every run (and the same on both systems).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kelno/engine/tests/uci_process.h"

namespace kelno::testing {
namespace {

struct PerftLine {
    std::string fen;
    std::vector<std::uint64_t> counts;  // depth 1, 2, ...
};

std::vector<PerftLine> perft_suite() {
    std::vector<PerftLine> lines;
    std::ifstream file(std::string(BRISEL_TESTDATA_DIR) + "/chess/perftsuite.epd");
    for (std::string text; std::getline(file, text);) {
        std::istringstream fields(text);
        PerftLine line;
        std::getline(fields, line.fen, ';');
        while (!line.fen.empty() && line.fen.back() == ' ') line.fen.pop_back();
        for (std::string depth; std::getline(fields, depth, ';');) {
            std::istringstream d(depth);
            std::string label;
            std::uint64_t count = 0;
            d >> label >> count;
            line.counts.push_back(count);
        }
        lines.push_back(line);
    }
    return lines;
}

// The total of "go perft depth" as the loop prints it.
std::uint64_t perft_through_loop(UciProcess& engine, const std::string& fen, int depth) {
    engine.send("position fen " + fen);
    engine.send("go perft " + std::to_string(depth));
    std::string line;
    if (!engine.wait_for("Nodes searched: ", 120, &line)) return 0;
    return std::stoull(line.substr(16));
}

TEST(PerftThroughUci, MatchesTheReferenceSuite) {
    const auto suite = perft_suite();
    if (suite.empty()) GTEST_SKIP() << "perftsuite.epd not found in " << BRISEL_TESTDATA_DIR;
    UciProcess engine("perft");
    int checked = 0;
    for (std::size_t i = 0; i < suite.size(); i += 9) {  // a spread of lines
        const PerftLine& line = suite[i];
        // The deepest depth whose count stays small enough for a quick run.
        int depth = 0;
        for (std::size_t d = 0; d < line.counts.size(); ++d)
            if (line.counts[d] <= 300000) depth = int(d + 1);
        if (depth == 0) continue;
        EXPECT_EQ(perft_through_loop(engine, line.fen, depth), line.counts[std::size_t(depth - 1)])
            << line.fen << " depth " << depth;
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

TEST(PerftThroughUci, PrintsEveryRootMoveThenTheTotal) {
    UciProcess engine("perft_lines");
    engine.send("position startpos");
    engine.send("go perft 2");
    std::vector<std::string> lines;
    std::string line;
    while (engine.read_line(&line, 30) && line.rfind("Nodes searched", 0) != 0)
        if (line.rfind("info string ", 0) != 0) lines.push_back(line);  // the network check and thread texts
    EXPECT_EQ(line, "Nodes searched: 400");
    ASSERT_EQ(lines.size(), 21u);  // 20 root moves and the empty line before the total
    for (int i = 0; i < 20; ++i) EXPECT_EQ(lines[std::size_t(i)].substr(4), ": 20") << lines[std::size_t(i)];
    EXPECT_EQ(lines[20], "");
}

// Runs "kelno bench <arguments>" and returns its node total.
std::uint64_t bench_nodes(const std::string& arguments, std::uint64_t* nps) {
    UciProcess engine("bench", "bench " + arguments, true);
    std::string line;
    std::uint64_t nodes = 0;
    EXPECT_TRUE(engine.wait_for("Nodes searched  : ", 600, &line));
    nodes = std::stoull(line.substr(18));
    EXPECT_TRUE(engine.wait_for("Nodes/second    : ", 10, &line));
    *nps = std::stoull(line.substr(18));
    EXPECT_EQ(engine.finish(), 0);
    return nodes;
}

TEST(Bench, NodeCountIsTheSameOnEveryRun) {
    std::uint64_t nps = 0;
    const std::uint64_t first = bench_nodes("16 1 7", &nps);
    const std::uint64_t second = bench_nodes("16 1 7", &nps);
    std::cout << "kelno bench depth 7 nodes: " << first << " nodes\n";
    EXPECT_GT(first, 0u);
    EXPECT_EQ(first, second);
}

TEST(Bench, SlowDefaultBenchFigures) {
    std::uint64_t nps = 0;
    const std::uint64_t nodes = bench_nodes("", &nps);
    std::cout << "kelno bench nodes: " << nodes << " nodes\nkelno bench speed: " << nps << " nodes/s\n";
    EXPECT_GT(nodes, 0u);
}

}  // namespace
}  // namespace kelno::testing
