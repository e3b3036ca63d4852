#include "ensemble/time_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace brisel::ensemble {
namespace {

// Splits a "go" line as the command loop does.
struct GoWords {
    std::vector<std::string> text;
    std::vector<char*> words;
    explicit GoWords(const char* line) {
        std::string s(line);
        size_t p = 0;
        while (p < s.size()) {
            while (p < s.size() && s[p] == ' ') ++p;
            size_t q = p;
            while (q < s.size() && s[q] != ' ') ++q;
            if (q > p) text.push_back(s.substr(p, q - p));
            p = q;
        }
        for (auto& w : text) words.push_back(w.data());
    }
    GoLimits limits() { return ens_parse_go_limits(words.data(), static_cast<int>(words.size())); }
};

MoveTimePlan plan(const char* go, int side, double target = 15, int bank_moves = 0, double bank_seconds = 0) {
    GoWords w(go);
    return ens_move_time(w.limits(), side, target, bank_moves, bank_seconds);
}

TEST(MoveTime, WorkedNumbers) {
    // White after e2e4 e7e5 with a minute each: (60 - 10) / 30 = 1.67 s, floored to 5 s.
    EXPECT_DOUBLE_EQ(plan("go wtime 60000 btime 60000", 1).move_time, 5.0);
    // A bank of 10 moves and 120 s at T 15: correction clamped to +3 s.
    EXPECT_DOUBLE_EQ(plan("go", 1, 15, 10, 120).move_time, 18.0);
    EXPECT_DOUBLE_EQ(ens_bank_time(15, 10, 120), 18.0);
    EXPECT_DOUBLE_EQ(ens_bank_time(15, 10, 180), 12.0);
    EXPECT_DOUBLE_EQ(ens_bank_time(5, 10, 100), 5.0);
    // "movetime" has no floor.
    EXPECT_DOUBLE_EQ(plan("go movetime 1000", 1).move_time, 1.0);
    EXPECT_DOUBLE_EQ(plan("go", 0).move_time, 15.0);
    EXPECT_DOUBLE_EQ(plan("go infinite", 0).move_time, kInfiniteSeconds);
    EXPECT_DOUBLE_EQ(plan("go wtime 1000 infinite", 1).move_time, kInfiniteSeconds);
}

TEST(MoveTime, SideToMoveChoosesItsClock) {
    EXPECT_DOUBLE_EQ(plan("go wtime 600000 btime 60000", 1).move_time, 15.0);
    EXPECT_DOUBLE_EQ(plan("go wtime 600000 btime 60000", 0).move_time, 5.0);
    // movestogo 5 with 100 s: (100 - 10) / 5 = 18, limited by the target.
    EXPECT_DOUBLE_EQ(plan("go btime 100000 movestogo 5", 0).move_time, 15.0);
    EXPECT_DOUBLE_EQ(plan("go btime 50000 movestogo 5", 0).move_time, 8.0);
    // The last occurrence of a key wins; values are examined as keys too.
    EXPECT_DOUBLE_EQ(plan("go movetime 3000 movetime 2000", 1).move_time, 2.0);
}

// A clock-derived move never asks for more than the clock holds, however the floor and the
// bank would have it.
TEST(MoveTime, NeverExceedsWhatTheClockAllows) {
    struct Case {
        int clock, inc, movestogo;
    } cases[] = {
        {3000, 0, 0},    {1000, 100, 0}, {200, 0, 0},  {0, 0, 0},      {6000, 2000, 0},
        {10000, 100, 0}, {4000, 0, 1},   {4000, 0, 2}, {500, 1000, 0}, {30000, 0, 40},
    };
    for (const auto& c : cases) {
        std::string go = "go wtime " + std::to_string(c.clock) + " winc " + std::to_string(c.inc);
        if (c.movestogo) go += " movestogo " + std::to_string(c.movestogo);
        MoveTimePlan p = plan(go.c_str(), 1, 15, 10, 0);  // a bank that asks for +3 s
        double clock = c.clock / 1000.0;
        EXPECT_EQ(p.limit, MoveLimit::clock) << go;
        EXPECT_LE(p.move_time, p.hard_limit) << go;
        EXPECT_LE(p.hard_limit, std::max(0.0, clock - 0.1) + 1e-9) << go;  // never emptied
        EXPECT_GE(p.hard_limit, 0.0) << go;
        int spread = c.movestogo > 0 ? std::min(c.movestogo, 8) : 8;
        EXPECT_LE(p.hard_limit, clock / spread + c.inc / 1000.0 + 1e-9) << go;
    }
}

// A "movetime" bounds the move as a clock does, whatever the target and the bank; beside a
// clock the tighter of the two bounds it, whichever comes first in the line; a "go" with
// neither, or "infinite", has no hard limit.
TEST(MoveTime, MovetimeIsAHardLimit) {
    struct Case {
        const char* go;
        MoveLimit limit;
        double hard_limit;
    } cases[] = {
        {"go movetime 50", MoveLimit::movetime, 0.05},
        {"go movetime 1500 wtime 300000", MoveLimit::movetime, 1.5},
        {"go movetime 3000 wtime 300 btime 300", MoveLimit::clock, (0.3 - 0.1 - 0.015) / 8},
        {"go wtime 300 btime 300 movetime 3000", MoveLimit::clock, (0.3 - 0.1 - 0.015) / 8},
        {"go wtime 2000 winc 100 movetime 200", MoveLimit::movetime, 0.2},
        {"go movetime 5000 wtime 1000 movestogo 1", MoveLimit::clock, 1.0 - 0.1 - 0.05},
        {"go movetime 60000", MoveLimit::movetime, 60.0},  // aimed at the target, bounded by 60 s
        {"go movetime 0", MoveLimit::movetime, 0.0},
        {"go", MoveLimit::none, 0.0},
        {"go infinite movetime 50", MoveLimit::none, 0.0},
    };
    for (const auto& c : cases) {
        MoveTimePlan p = plan(c.go, 1, 15, 10, 0);
        EXPECT_EQ(p.limit, c.limit) << c.go;
        EXPECT_DOUBLE_EQ(p.hard_limit, c.hard_limit) << c.go;
        if (c.limit != MoveLimit::none) {
            EXPECT_LE(p.move_time, p.hard_limit) << c.go;
        }
    }
}

TEST(MoveTime, GarbageTokensGiveNoCrashAndSaneTimes) {
    const char* lines[] = {"go wtime",
                           "go wtime abc btime -5",
                           "go movetime -20",
                           "go movetime 99999999999999",
                           "go wtime 99999999999 winc 99999999999",
                           "go movestogo -3 wtime 20000",
                           "go ponder",
                           "go searchmoves e2e4 wtime 30000",
                           "go depth 5 nodes 100"};
    for (const char* line : lines) {
        MoveTimePlan p = plan(line, 1);
        EXPECT_GE(p.move_time, 0.0) << line;
        EXPECT_LE(p.move_time, 18.0) << line;
    }
    EXPECT_DOUBLE_EQ(plan("go movetime -20", 1).move_time, 15.0);  // negative: not given
    EXPECT_DOUBLE_EQ(plan("go wtime", 1).move_time, 15.0);         // key without value
}

// A clock that has already run out (an interface may send it below zero) leaves the move
// nothing to spend: it is never taken for a clock not given, which would plan the target.
TEST(MoveTime, OverrunClockLimitsTheMoveToNothing) {
    for (const char* go :
         {"go wtime -449 btime 3000 winc 50 binc 50", "go wtime 0 btime 3000", "go wtime -1"}) {
        MoveTimePlan p = plan(go, 1);
        EXPECT_EQ(p.limit, MoveLimit::clock) << go;
        EXPECT_DOUBLE_EQ(p.hard_limit, 0.0) << go;
        EXPECT_DOUBLE_EQ(p.move_time, 0.0) << go;
    }
    EXPECT_DOUBLE_EQ(plan("go wtime -449 btime 60000", 0).move_time, 5.0);  // Black's clock is whole
}

TEST(Slices, WorkedNumbers) {
    // T 15, empty bank, eight machines, no overhead: E = 13.7 s, V = 1.7125 s, go 1562 ms.
    double move_time = 15.0, start = 0.0;
    double end = start + move_time - kReserveJudge - kReserveReport;
    double even = (end - start) / 8;
    EXPECT_DOUBLE_EQ(end, 13.7);
    EXPECT_DOUBLE_EQ(even, 1.7125);
    double w = ens_slice(even, end, start, 8);
    EXPECT_EQ(ens_go_millis(w, 0.0), 1562);
    // "go movetime 1000": the slices fall to their 0.5 s floor, go time 350 ms.
    end = 1.0 - 1.3;
    even = end / 8;
    w = ens_slice(even, end, 0.0, 8);
    EXPECT_DOUBLE_EQ(w, 0.5);
    EXPECT_EQ(ens_go_millis(w, 0.0), 350);
    EXPECT_EQ(ens_go_millis(w, 0.1), 300);  // less its overhead ...
    EXPECT_EQ(ens_go_millis(w, 0.4), 300);  // ... but at least 300
}

TEST(Slices, NoSliceExceedsTheEvenShareAndLateOnesShrink) {
    // A machine that overran leaves less for the rest: (E - now) / R below V.
    EXPECT_DOUBLE_EQ(ens_slice(1.7125, 13.7, 0.0, 8), 1.7125);
    EXPECT_DOUBLE_EQ(ens_slice(1.7125, 13.7, 1.0, 7), 1.7125);  // early answer: no gain
    EXPECT_DOUBLE_EQ(ens_slice(1.7125, 13.7, 8.7, 5), 1.0);
    EXPECT_DOUBLE_EQ(ens_slice(1.7125, 13.7, 13.5, 1), 0.5);
}

TEST(Overhead, WorkedNumbers) {
    EXPECT_DOUBLE_EQ(ens_update_overhead(0.1, 0.2), 0.2);
    EXPECT_DOUBLE_EQ(ens_update_overhead(0.2, 0.05), 0.9 * 0.2 + 0.1 * 0.05);
    EXPECT_NEAR(ens_update_overhead(0.2, 0.05), 0.185, 1e-12);
    EXPECT_DOUBLE_EQ(ens_update_overhead(0.2, -0.1), 0.18);  // an early answer counts as 0
}

TEST(JudgeTime, StaysWithinItsBounds) {
    EXPECT_EQ(ens_judge_millis(true, 0, 100), 1000);
    EXPECT_EQ(ens_judge_millis(false, 15.0, 13.7), 1000);
    EXPECT_EQ(ens_judge_millis(false, 15.0, 14.2), 500);
    EXPECT_EQ(ens_judge_millis(false, 15.0, 20.0), 100);
}

// With a hard limit the judge never searches past it, less the report's reserve, even below
// its 100 ms floor; under the judge's own floor it is not asked at all.
TEST(JudgeTime, NeverPastAHardLimit) {
    struct Case {
        int judge_ms;
        double hard_end, now;
        int expected;
    } cases[] = {
        {1000, 15.0, 13.7, 1000},          // time enough: the plan's own figure
        {100, 0.050, 0.0005, 34},          // "movetime 50": what is left, below the floor
        {100, 0.05875, 0.0, 43},           // a clock of 600 ms without increment
        {100, 0.030, 0.006, 9},            // a few ms left: the judge is still asked
        {100, 0.023125, 0.0005, 7},        // a clock of 300 ms without increment
        {100, 0.030, 0.0135, 0},           // less than 2 ms left: no judge
        {100, 1.0, 2.0, 0},                // already past the limit
        {700, 1.0, 0.5004, 484},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ens_judge_millis_within(c.judge_ms, c.hard_end, c.now), c.expected)
            << c.judge_ms << " " << c.hard_end << " " << c.now;
    // The machines end early enough for the judge's floor and the report.
    EXPECT_DOUBLE_EQ(ens_machines_hard_end(1.0), 1.0 - kHardJudgeFloor - kHardReportReserve);
}

TEST(SpeedFactor, WorkedNumbers) {
    EXPECT_DOUBLE_EQ(ens_full_table_slice(15), 1.5625);
    EXPECT_NEAR(ens_machine_speed_factor(1, 15), 9.6, 1e-9);
    EXPECT_NEAR(ens_machine_speed_factor(1, 5), 16.0, 1e-9);
    EXPECT_NEAR(ens_machine_speed_factor(1, 600), 8.0335, 5e-5);
    EXPECT_NEAR(ens_machine_speed_factor(4, 15), 38.4, 1e-9);
    EXPECT_EQ(ens_machine_speed_factor(0, 15), 0.0);
    EXPECT_EQ(ens_machine_speed_factor(-2, 15), 0.0);
    EXPECT_EQ(ens_machine_speed_factor(1e308, 600), 0.0);  // not finite: as fast as possible
}

}  // namespace
}  // namespace brisel::ensemble
