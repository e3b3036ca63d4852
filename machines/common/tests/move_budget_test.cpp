#include "machines/common/move_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/tokens.h"

namespace brisel::machines {
namespace {

double budget_of(const std::string& go_line, bool white = true, double margin = kBudgetMargin,
                 double floor = kBudgetFloor) {
    std::vector<char> line(go_line.begin(), go_line.end());
    line.push_back('\0');
    char* tokens[200];
    const int n = toolkit::split_tokens(line.data(), tokens, 200);
    const char* args[64];
    const int count = go_arguments(tokens, n, args, 64);
    return move_budget_seconds(args, count, white, margin, floor);
}

TEST(MoveBudget, TableOfGoLines) {
    struct Case {
        const char* line;
        bool white;
        double seconds;
    };
    const Case cases[] = {
        {"go", true, 5.0},
        {"go depth 5x", true, 5.0},
        {"go infinite", true, 86400.0},
        {"go movetime 0", true, 0.05},
        {"go movetime 1000", true, 0.9},
        {"go wtime 60000 btime 60000", true, 1.9},
        {"go wtime 60000 btime 60000 winc 2000", true, 3.5},
        {"go wtime 60000 btime 60000 movestogo 0", true, 1.9},
        {"go wtime 100 btime 60000", true, 0.05},
        {"go wtime 60000 btime 30000", false, 0.9},
        {"go wtime 60000 btime 60000 movestogo 10", true, 5.9},
        {"go ponder movetime 1000", true, 0.9},
        {"go movetime ponder 1000", true, 0.9},
        {"go infinite wtime 1000 btime 1000", true, 86400.0},
        {"go movetime 12x", true, 5.0},
        {"go movetime 99999999999", true, 5.0},
        {"go wtime 60000 movetime 500", true, 0.4},
        {"go movetime 500 movetime 2000", true, 1.9},
        {"go movetime 1000 depth", true, 0.9},
        {"go wtime 60000 btime 60000 winc 1000 binc 1000", true, 2.7},
        {"go movetime 50", true, 0.05},
        {"go wtime 300000 movestogo 10", true, 29.9},
    };
    for (const Case& c : cases) EXPECT_NEAR(budget_of(c.line, c.white), c.seconds, 1e-9) << c.line;
}

TEST(MoveBudget, TheUnitsMarginAndFloor) {
    // A unit with a 0.03 s margin and a 0.02 s floor.
    struct Case {
        const char* line;
        double seconds;
    };
    const Case cases[] = {
        {"go movetime 1000", 0.97},
        {"go movetime 10", 0.02},
        {"go wtime 60000 btime 60000", 1.97},
        {"go wtime 60000 winc 1000 movestogo 10", 6.77},
        {"go wtime 1000", 0.02},
        {"go btime 60000", 5.0},
        {"go infinite", 86400.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(budget_of(c.line, true, 0.03, 0.02), c.seconds, 1e-9) << c.line;
}

// When the answer of a go is due, from its go time (100 s here): the budget and the unit's
// margin, never past the movetime or the clock's share, the smaller when both are given.
TEST(MoveBudget, TheAnswerIsDueWithinTheMovesLimit) {
    struct Case {
        const char* line;
        bool white;
        double due;  // seconds after the go
    };
    const Case cases[] = {
        {"go movetime 100", true, 0.1},                    // budget at its floor, 0.05 + 0.1 would pass it
        {"go movetime 0", true, 0.0},
        {"go movetime 1000", true, 1.0},
        {"go wtime 100 btime 100", true, 0.1 / 30},        // the clock's share
        {"go wtime 1000 btime 1000", true, 1.0 / 30},
        {"go wtime 60000 btime 60000", true, 2.0},         // the budget and its margin fit
        {"go wtime 60000 btime 100", false, 0.1 / 30},     // the side to move's clock
        {"go wtime 1000 movestogo 1", true, 0.4},          // at most 0.4 of the clock
        {"go wtime 0 btime 0", true, 0.0},
        {"go wtime -50 btime -50", true, 0.0},
        {"go movetime 3000 wtime 300 btime 300", true, 0.01},  // both: the smaller
        {"go movetime 100 wtime 60000", true, 0.1},
        {"go infinite", true, 86400.1},                    // no limit
        {"go infinite wtime 1000", true, 86400.1},
        {"go", true, 5.1},
        {"go depth 5", true, 5.1},
    };
    for (const Case& c : cases) {
        std::vector<char> line(c.line, c.line + std::string(c.line).size());
        line.push_back('\0');
        char* tokens[200];
        const int n = toolkit::split_tokens(line.data(), tokens, 200);
        const char* args[64];
        const int count = go_arguments(tokens, n, args, 64);
        const double budget = move_budget_seconds(args, count, c.white);
        const double due = answer_due_time(100.0, budget, kBudgetMargin, move_limit_seconds(args, count, c.white));
        EXPECT_NEAR(due - 100.0, c.due, 1e-9) << c.line;
    }
}

TEST(MoveBudget, AtMost64ArgumentsAreKept) {
    std::string line = "go";
    for (int i = 0; i < 40; ++i) line += " depth 1";
    line += " movetime 1000";  // beyond the 64 kept arguments
    EXPECT_NEAR(budget_of(line), 5.0, 1e-9);
}

}  // namespace
}  // namespace brisel::machines
