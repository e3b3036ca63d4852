/*
 * Checks the small helpers that the machine units share, each called directly with no UCI session
 * around it. The speed tests tie the text readers to the clamp limits and to the range announced
 * in the option line. The others pin down how much of a game a snapshot store can reuse, which
 * move the fallback picks, and that a raised stop flag cuts a sleep short.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "machines/common/fallback.h"
#include "machines/common/real_clock.h"
#include "machines/common/snapshot_store.h"
#include "machines/common/speed.h"

namespace brisel::machines {
namespace {

TEST(Speed, OptionValuesAndClamping) {
    struct Case {
        const char* value;
        double factor;
        bool clamped;
    };
    // Factor 0 is the result both for "max" and for text that gives no positive number, and
    // neither counts as clamped. Only a positive value outside the range is: 0.0001 is raised to
    // kMinSpeed and 100001 lowered to kMaxSpeed, while 100000 itself passes unchanged.
    const Case cases[] = {{"max", 0, false},
                          {"maximum", 0, false},
                          {"x10", 10, false},
                          {"X4", 4, false},
                          {"9.6000", 9.6, false},
                          {"x0", 0, false},
                          {"-3", 0, false},
                          {"abc", 0, false},
                          {"nan", 0, false},
                          {"0.0001", kMinSpeed, true},
                          {"1700", 1700, false},
                          {"100000", 100000, false},
                          {"100001", kMaxSpeed, true},
                          {"1e9", kMaxSpeed, true},
                          {"inf", kMaxSpeed, true}};
    for (const Case& c : cases) {
        const SpeedSetting s = speed_from_option(c.value);
        EXPECT_DOUBLE_EQ(s.factor, c.factor) << c.value;
        EXPECT_EQ(s.clamped, c.clamped) << c.value;
    }
    EXPECT_DOUBLE_EQ(speed_from_number_text("x10").factor, 0.0);  // no "x" in the environment
    EXPECT_DOUBLE_EQ(speed_from_number_text("2.5").factor, 2.5);
}

TEST(Speed, TheSpinOptionOffersExactlyTheClampsRange) {
    const std::string line = kSpinSpeedOption;
    const size_t at = line.rfind(" max ");
    ASSERT_NE(at, std::string::npos) << line;
    // The 5 skips the characters of " max ", blanks included, so the reading starts on the first
    // digit.
    EXPECT_DOUBLE_EQ(std::strtod(line.c_str() + at + 5, nullptr), kMaxSpeed) << line;
    const SpeedSetting top = speed_from_number_text(line.c_str() + at + 5);
    EXPECT_FALSE(top.clamped) << "the option's own maximum is taken as it is";
}

TEST(SnapshotStore, CommonPrefixStopsAtTheLastUsableSlot) {
    struct Tiny {
        int value;
    };
    static SnapshotStore<Tiny> store;  // large: keep it off the stack
    ASSERT_TRUE(store.ensure());
    const char* played[] = {"e2e4", "e7e5", "g1f3", "b8c6"};
    for (int i = 0; i < 4; ++i) store.set_move_text(i, played[i]);
    // Five slots allow up to 4 moves to be skipped, so the first result below comes from the
    // texts: they agree on three moves and part at b8c6 against g8f6. With only 2 moves given, the
    // answer cannot pass 2.
    store.count = 5;
    char moves[6][kMoveTextRoom] = {"e2e4", "e7e5", "g1f3", "g8f6", "", ""};
    EXPECT_EQ(store.common_prefix(moves, 4), 3);
    EXPECT_EQ(store.common_prefix(moves, 2), 2);
    store.count = 3;  // slots 0-2: at most 2 moves can be skipped
    EXPECT_EQ(store.common_prefix(moves, 4), 2);
    store.count = 1;
    EXPECT_EQ(store.common_prefix(moves, 4), 0);
}

TEST(Fallback, FirstMoveOfTheGeneratorOrNone) {
    toolkit::RulesBoard b{};
    toolkit::rules_init(&b);
    toolkit::RulesMove m{};
    ASSERT_EQ(first_legal_move(b, &m), 1);
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&m, text);
    EXPECT_STREQ(text, "b1c3");
    std::memset(b.squares, 0, sizeof b.squares);  // no king: no move
    EXPECT_EQ(first_legal_move(b, &m), 0);
}

TEST(RealClock, SleepEndsAtOnceWhenTheFlagIsRaised) {
    // The flag is up before the call, so the long sleep has to return 1 at once; with the flag
    // down, the short one runs out and returns 0.
    std::atomic<int32_t> stop{1};
    const double t = real_seconds();
    EXPECT_EQ(sleep_unless(100000, stop), 1);
    EXPECT_LT(real_seconds() - t, 0.05);
    stop = 0;
    EXPECT_EQ(sleep_unless(1, stop), 0);
}

}  // namespace
}  // namespace brisel::machines
