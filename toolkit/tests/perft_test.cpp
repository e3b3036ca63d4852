// Node counts of the legal move generator against the reference perft suite.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/rules.h"
#include "toolkit/tests/board_text.h"

namespace {

using toolkit::RulesBoard;
using toolkit::RulesMove;

// Counts the leaf positions by recursion. Depth must be at least 1, since that is where the
// recursion ends. From the initial position depth 1 gives 20, and depth 2 adds up 20 replies for
// each of the 20 moves, giving 400.
std::uint64_t perft(const RulesBoard& board, int depth) {
    RulesMove list[toolkit::rules_move_list_room];
    int count = toolkit::rules_generate_moves(&board, list);
    // At the last level the number of legal moves is already the count, which saves making each of
    // them.
    if (depth == 1) return static_cast<std::uint64_t>(count);
    std::uint64_t nodes = 0;
    for (int i = 0; i < count; ++i) {
        // Each move is made on a copy, so nothing has to be undone and the caller's board stays as
        // it was.
        RulesBoard next = board;
        toolkit::rules_make_move(&next, &list[i]);
        nodes += perft(next, depth - 1);
    }
    return nodes;
}

struct PerftLine {
    int line_number;
    std::string fen;
    std::vector<std::uint64_t> counts;  // counts[d - 1] is the count at depth d
};

// Gives an empty list when the file cannot be opened; path_out is filled in either case so that
// the caller can name the path it tried.
std::vector<PerftLine> read_suite(std::string* path_out) {
    std::string path = std::string(BRISEL_TESTDATA_DIR) + "/chess/perftsuite.epd";
    *path_out = path;
    std::ifstream in(path);
    std::vector<PerftLine> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // getline removes the line feed but keeps the carriage return of a file with Windows line
        // ends.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::size_t first = text.find(';');
        if (first == std::string::npos) continue;
        PerftLine line{number, text.substr(0, first), {}};
        // The text starts at the first semicolon, so the first field is empty and sscanf passes
        // over it. From ";D1 20 ;D2 400" the counts become {20, 400}.
        std::istringstream rest(text.substr(first));
        std::string field;
        while (std::getline(rest, field, ';')) {
            int depth = 0;
            unsigned long long count = 0;
            if (std::sscanf(field.c_str(), " D%d %llu", &depth, &count) == 2 && depth >= 1) {
                // The list grows but never shrinks here, so the depths of a line may come in any
                // order.
                if (line.counts.size() < static_cast<std::size_t>(depth))
                    line.counts.resize(static_cast<std::size_t>(depth));
                line.counts[static_cast<std::size_t>(depth - 1)] = count;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Every line of the suite at every depth from min_depth to max_depth (each line as far
// as it gives counts), stopping at depths whose count exceeds node_limit.
void check_suite(int min_depth, int max_depth, std::uint64_t node_limit) {
    std::string path;
    std::vector<PerftLine> suite = read_suite(&path);
    if (suite.empty()) GTEST_SKIP() << "perft suite not found at " << path;
    int checked = 0;
    for (const PerftLine& line : suite) {
        RulesBoard board = board_text::from_fen(line.fen);
        for (int depth = min_depth; depth <= max_depth && depth <= static_cast<int>(line.counts.size());
             ++depth) {
            std::uint64_t expected = line.counts[static_cast<std::size_t>(depth - 1)];
            // Ends this line of the suite only; the next position is still checked.
            if (expected > node_limit) break;
            EXPECT_EQ(perft(board, depth), expected)
                << "line " << line.line_number << " depth " << depth << ": " << line.fen;
            ++checked;
        }
    }
    // Fails a run in which the limits left nothing to compare, which would otherwise pass without
    // testing the generator.
    EXPECT_GT(checked, 0);
}

TEST(Perft, SuiteToDepthFour) { check_suite(1, 4, UINT64_MAX); }

// The limit is applied to the expected count before any counting starts. The initial position's
// 4,865,609 nodes at depth 5 would be counted; a position above twenty million is passed over.
TEST(Perft, SlowSuiteDepthFiveUpToTwentyMillionNodes) { check_suite(5, 5, 20000000); }

}  // namespace
