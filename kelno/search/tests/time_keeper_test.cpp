// The time plan's worked examples and the clock edge cases.
#include <gtest/gtest.h>

#include <cmath>

#include "kelno/search/options.h"
#include "kelno/search/time_keeper.h"

namespace kelno {
namespace {

// Holds the options a plan depends on, with a move overhead of 10 ms. GoogleTest builds a new
// fixture for each test, so no node budget or scale carries over. A scale of -1 marks the game's
// factor as not yet computed.
class TimeFixture : public ::testing::Test {
  protected:
    TimeFixture() {
        options.add_option("nodestime", Option(0, 0, 10000));
        options.add_option("Move Overhead", Option(10, 0, 5000));
        options.add_option("Ponder", Option(false));
    }
    OptionsMap options;
    TimeKeeper keeper;
    double scale = -1.0;
};

TEST_F(TimeFixture, SuddenDeathMinute) {
    LimitsType limits;
    limits.time[white] = 60000;
    limits.start_time = 1000;
    keeper.plan_move(limits, white, 0, options, scale);
    // 59,475 is the 60,000 ms clock less 525 ms held back. Its logarithm is about 4.7743, and
    // 0.3128 x 4.7743 - 0.4354 gives 1.0580.
    EXPECT_NEAR(scale, 0.3128 * std::log10(59475.0) - 0.4354, 1e-12);
    EXPECT_NEAR(scale, 1.0580, 1e-4);
    EXPECT_EQ(keeper.soft_limit(), 1155);
    EXPECT_EQ(keeper.hard_limit(), 7701);
    EXPECT_EQ(keeper.start_time(), 1000);
}

TEST_F(TimeFixture, MovesToGo) {
    LimitsType limits;
    // Only Black's clock is set, so a plan that read the wrong side's time would miss these
    // limits.
    limits.time[black] = 10000;
    limits.movestogo = 40;
    keeper.plan_move(limits, black, 20, options, scale);
    EXPECT_EQ(keeper.soft_limit(), 251);
    EXPECT_EQ(keeper.hard_limit(), 1420);
    EXPECT_LT(scale, 0);  // the game's factor is only computed in sudden death
}

TEST_F(TimeFixture, ShortClockOverride) {
    // 900 ms: centi_mtg = 4,545; time_left = 900 - 10 x 4,745 / 100 = 426 (with 40 to go the
    // override still applies).
    LimitsType limits;
    limits.time[white] = 900;
    limits.movestogo = 40;
    keeper.plan_move(limits, white, 0, options, scale);
    // The first term is the smaller one: 0.88 / 45.45 is about 0.0194 against 1.859, and 0.0194 x
    // 426 truncates to a soft limit of 8 ms.
    const double opt = std::min(0.88 / 45.45, 0.88 * 900.0 / 426.0);
    EXPECT_EQ(keeper.soft_limit(), std::int64_t(opt * 426));
    // The factor 6.2995 applies to the truncated 8 ms and gives 50.4, far below the cap of 732.7.
    // Truncated to 50 and less the 10 ms overhead, the hard limit is 40 ms.
    EXPECT_EQ(
        keeper.hard_limit(),
        std::int64_t(std::min((1.3 + 0.11 * 45.45) * double(keeper.soft_limit()), 0.825179 * 900 - 10)) - 10);
}

TEST_F(TimeFixture, NoClockSetsOnlyTheStart) {
    LimitsType limits;
    limits.time[white] = 60000;
    keeper.plan_move(limits, white, 0, options, scale);
    // The first plan leaves a soft limit that the second call, which has no clock, must keep.
    const std::int64_t soft = keeper.soft_limit();
    LimitsType fixed;
    fixed.movetime = 500;
    fixed.start_time = 77;
    keeper.plan_move(fixed, white, 0, options, scale);
    EXPECT_EQ(keeper.soft_limit(), soft);
    EXPECT_EQ(keeper.start_time(), 77);
    EXPECT_FALSE(keeper.nodes_as_time());
}

// A clock at zero or below must not make the plan NaN or unbounded: it plans as 1 ms.
TEST_F(TimeFixture, ClockRunOutGivesFiniteLimits) {
    for (std::int64_t clock : {std::int64_t(-1), std::int64_t(-100000), std::int64_t(1)}) {
        for (int mtg : {0, 5}) {
            LimitsType limits;
            limits.time[white] = clock;
            limits.time[black] = 5000;
            limits.movestogo = mtg;
            // A new scale for each round, so that a value computed in an earlier round cannot
            // stand in for this one.
            double s = -1.0;
            keeper.plan_move(limits, white, 30, options, s);
            EXPECT_FALSE(std::isnan(s));
            EXPECT_LE(keeper.soft_limit(), 1) << clock;
            // One millisecond less the 10 ms overhead cannot be positive, so zero or a negative
            // value is expected here.
            EXPECT_LE(keeper.hard_limit(), 0) << clock;
            // The plan writes the corrected clock back into the limits, so even -100,000 ends up
            // above zero.
            EXPECT_GT(limits.time[white], 0);
        }
    }
}

TEST_F(TimeFixture, PonderAddsAQuarterToTheSoftLimit) {
    options.lookup_for_change("Ponder").assign_text("true");
    LimitsType limits;
    limits.time[white] = 60000;
    keeper.plan_move(limits, white, 0, options, scale);
    // Integer division adds 288 to 1,155, which makes 1,443. The hard limit stays as it is without
    // pondering.
    EXPECT_EQ(keeper.soft_limit(), 1155 + 1155 / 4);
    EXPECT_EQ(keeper.hard_limit(), 7701);
}

TEST_F(TimeFixture, NodesAsTime) {
    options.lookup_for_change("nodestime").assign_text("100");
    LimitsType limits;
    limits.time[white] = 60000;
    limits.inc[white] = 10;
    keeper.plan_move(limits, white, 0, options, scale);
    EXPECT_TRUE(keeper.nodes_as_time());
    // The plan converts the limits in place from milliseconds to nodes, at 100 nodes each: 60,000
    // ms become 6,000,000.
    EXPECT_EQ(limits.time[white], 6000000);
    EXPECT_EQ(limits.inc[white], 1000);
    EXPECT_EQ(limits.nodes_per_ms, 100);
    EXPECT_EQ(keeper.spend_nodes(1000000), 5000000);
    // Spending more than the 5,000,000 nodes left stops at 0 and does not go negative.
    EXPECT_EQ(keeper.spend_nodes(9000000), 0);
    // The budget lasts from move to move, so it is reset before the new clock of 1,000 ms can
    // count as 100,000 nodes.
    keeper.reset_node_budget();
    LimitsType again;
    again.time[white] = 1000;
    keeper.plan_move(again, white, 0, options, scale);
    EXPECT_EQ(again.time[white], 100000);
}

}  // namespace
}  // namespace kelno
