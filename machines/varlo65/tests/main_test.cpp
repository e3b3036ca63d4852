// The move budget of a "go" with the unit's margin and floor.
#include <gtest/gtest.h>

#include <vector>

#include "machines/varlo65/main.h"

namespace brisel::varlo65 {
namespace {

// Checks varlo_budget against a table of "go" arguments, the side to move and the expected
// seconds, covering clocks, fixed times, infinite and unusable values.
TEST(VarloBudget, Table) {
    // The figures fit a 0.03 s margin and a 0.02 s floor: movetime 1000 gives 1 - 0.03 = 0.97,
    // while movetime 10 would fall below zero and gives 0.02.
    struct Case {
        std::vector<const char*> args;
        bool white;
        double seconds;
    } cases[] = {
        {{}, true, 5.0},
        {{"infinite"}, true, 86400.0},
        {{"movetime", "1000"}, true, 0.97},
        {{"movetime", "10"}, true, 0.02},
        {{"wtime", "60000", "btime", "60000"}, true, 1.97},
        {{"wtime", "60000", "winc", "1000", "movestogo", "10"}, true, 6.77},
        {{"wtime", "1000"}, true, 0.02},
        {{"btime", "60000"}, true, 5.0},
        {{"btime", "60000"}, false, 1.97},
        {{"wtime", "-1"}, true, 5.0},
        {{"wtime", "500x"}, true, 5.0},
        {{"infinite", "wtime", "1000"}, true, 86400.0},
        {{"movetime", "1000", "infinite"}, true, 0.97},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(varlo_budget(c.args.data(), static_cast<int>(c.args.size()), c.white), c.seconds, 1e-9)
            << (c.args.empty() ? "" : c.args[0]) << " " << c.args.size();
    }
}

}  // namespace
}  // namespace brisel::varlo65
