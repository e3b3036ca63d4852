// The clock judgement of the end-to-end games: what counts as a time loss and what the
// clock is charged.
#include <gtest/gtest.h>

#include <string>

#include "platform/tests/child_process.h"

namespace {

using platform::testing::clock_charge;
using platform::testing::clock_fault;
using platform::testing::MoveClock;

TEST(ClockJudgement, OwnCountWithinTheMarginMeasuredTimeWithinTheLatency) {
    struct Case {
        const char* what;
        MoveClock move;
        double margin_floor_s;
        const char* fault;  // start of the fault text, or null for none
    } cases[] = {
        // A move the machine did not run for a while: its own count holds the stall.
        {"stall inside the own count, a second granted", {0.510, 0.900, 0.875, 0.01}, 1.0, nullptr},
        {"the same, nothing granted",
         {0.510, 0.900, 0.875, 0.01},
         0.0,
         "time loss by the program's own count"},
        {"own count beyond the margin",
         {0.500, 1.600, 1.550, 0.01},
         1.0,
         "time loss by the program's own count"},
        // The measured time gets at least a second, or the largest round trip measured.
        {"measured within a second", {0.500, 1.400, 0.300, 0.01}, 0.0, nullptr},
        {"measured beyond a second", {0.500, 1.600, 0.300, 0.01}, 0.0, "time loss: "},
        {"measured within a slow round trip", {0.500, 2.400, 0.300, 2.0}, 0.0, nullptr},
        {"no own count, measured within", {0.500, 1.400, -1.0, 0.01}, 0.0, nullptr},
    };
    for (const Case& c : cases) {
        const std::string fault = clock_fault(c.move, c.margin_floor_s);
        if (c.fault == nullptr)
            EXPECT_EQ(fault, "") << c.what;
        else
            EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.what << ": " << fault;
    }
}

TEST(ClockJudgement, ChargeIsTheOwnCountPlusWhatIsBeyondTheLatency) {
    EXPECT_NEAR(clock_charge({1.0, 0.35, 0.30, 0.10}), 0.30, 1e-9);  // the rest is latency
    EXPECT_NEAR(clock_charge({1.0, 0.55, 0.30, 0.10}), 0.45, 1e-9);
    EXPECT_NEAR(clock_charge({1.0, 0.55, -1.0, 0.10}), 0.55, 1e-9);  // no own count: all measured
    // A stall inside the own count is charged whole: margins never give time back.
    EXPECT_NEAR(clock_charge({0.51, 0.90, 0.875, 0.01}), 0.89, 1e-9);
}

}  // namespace
