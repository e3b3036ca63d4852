#include "machines/common/move_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/tokens.h"

namespace brisel::machines {
namespace {

// The arguments of a go line, collected as the units collect them.
struct GoLine {
    explicit GoLine(const std::string& text) : line(text.begin(), text.end()) {
        line.push_back('\0');
        const int n = toolkit::split_tokens(line.data(), tokens, 200);
        count = go_arguments(tokens, n, args, 64);
    }
    double budget(bool white, double margin = kBudgetMargin, double floor = kBudgetFloor) const {
        return move_budget_seconds(args, count, white, margin, floor);
    }
    double limit(bool white) const { return move_limit_seconds(args, count, white); }

    std::vector<char> line;
    char* tokens[200];
    const char* args[64];
    int count = 0;
};

double budget_of(const std::string& go_line, bool white = true, double margin = kBudgetMargin,
                 double floor = kBudgetFloor) {
    return GoLine(go_line).budget(white, margin, floor);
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
        // A movetime and a clock: the tighter of their budgets, in either order.
        {"go movetime 3000 wtime 300 btime 300", true, 0.05},
        {"go wtime 300 btime 300 movetime 3000", true, 0.05},
        {"go movetime 3000 wtime 60000 btime 60000", true, 1.9},
        {"go wtime 60000 btime 15000 movetime 2000", false, 0.4},
        {"go movetime 1000 wtime 60000 winc 2000", true, 0.9},
        {"go movetime 0 wtime 60000", true, 0.05},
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
        {"go movetime 3000 wtime 300 btime 300", 0.02},
        {"go wtime 60000 movetime 3000", 1.97},
    };
    for (const Case& c : cases) EXPECT_NEAR(budget_of(c.line, true, 0.03, 0.02), c.seconds, 1e-9) << c.line;
}

// How long the machine thinks: the budget, but never so long that the move read back
// after it misses the movetime or the clock's share; the budget's floor gives way to them.
TEST(MoveBudget, TheThinkingEndsBeforeTheMovesLimit) {
    struct Case {
        const char* line;
        bool white;
        double seconds;
    };
    const Case cases[] = {
        {"go movetime 300", true, 0.2},
        {"go movetime 100", true, 0.05},                // the floor fits
        {"go movetime 50", true, 0.03},                 // the floor does not
        {"go movetime 0", true, 0.0},
        {"go wtime 30 btime 30", true, 0.0},            // a share of 1 ms
        {"go wtime 1000 btime 1000", true, 1.0 / 30 - kReadBackReserve},
        {"go wtime 60000 btime 60000", true, 1.9},
        {"go wtime 60000 btime 30 movestogo 1", false, 0.0},
        {"go movetime 3000 wtime 300 btime 300", true, 0.0},
        {"go wtime 300 btime 300 movetime 3000", true, 0.0},
        {"go movetime 3000 wtime 30000 btime 30000", true, 0.9},
        {"go infinite", true, 86400.0},
        {"go", true, 5.0},
    };
    for (const Case& c : cases) {
        const GoLine go(c.line);
        EXPECT_NEAR(thinking_seconds(go.budget(c.white), go.limit(c.white)), c.seconds, 1e-9) << c.line;
    }
}

// When the answer of a go is due, from its go time (100 s here): the budget and the unit's
// margin, never past the movetime or the clock's share, the smaller when both are given,
// less the reserve for reading the move back (never before the go).
TEST(MoveBudget, TheAnswerIsDueWithinTheMovesLimit) {
    struct Case {
        const char* line;
        bool white;
        double due;  // seconds after the go
    };
    constexpr double r = kReadBackReserve;
    const Case cases[] = {
        {"go movetime 100", true, 0.1 - r},                // budget at its floor, 0.05 + 0.1 would pass it
        {"go movetime 0", true, 0.0},
        {"go movetime 1000", true, 1.0 - r},
        {"go wtime 100 btime 100", true, 0.0},             // a share of 3 ms, less than the reserve
        {"go wtime 1000 btime 1000", true, 1.0 / 30 - r},
        {"go wtime 60000 btime 60000", true, 2.0 - r},
        {"go wtime 60000 btime 100", false, 0.0},          // the side to move's clock
        {"go wtime 60000 btime 1500", false, 0.05 - r},
        {"go wtime 1000 movestogo 1", true, 0.4 - r},      // at most 0.4 of the clock
        {"go wtime 0 btime 0", true, 0.0},
        {"go wtime -50 btime -50", true, 0.0},
        {"go movetime 3000 wtime 300 btime 300", true, 0.0},   // both: the smaller
        {"go movetime 3000 wtime 3000 btime 3000", true, 0.1 - r},
        {"go movetime 100 wtime 60000", true, 0.1 - r},
        {"go infinite", true, 86400.1},                    // no limit
        {"go infinite wtime 1000", true, 86400.1},
        {"go", true, 5.1},
        {"go depth 5", true, 5.1},
    };
    for (const Case& c : cases) {
        const GoLine go(c.line);
        const double due = answer_due_time(100.0, go.budget(c.white), kBudgetMargin, go.limit(c.white));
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
