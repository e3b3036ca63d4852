/*
 * Turns the limits of a "go" into a time to aim at and, when a clock or a movetime applies, a hard
 * limit, then divides that time between the machines and the judge. The functions hold no state:
 * the bank, the overhead estimate and the current time come in as arguments. Seconds are doubles
 * throughout, and milliseconds appear only in the parsed limits and in the results handed to
 * machines and judge. Limits are parsed first, and the move time then rests on the bank target and
 * the clock allowance.
 */
#include "ensemble/time_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ensemble/text.h"

namespace brisel::ensemble {

GoLimits ens_parse_go_limits(char** words, int count) {
    GoLimits limits;
    // "infinite" takes no value, so it is looked for up to the last word, which the key loop below
    // never tries as a key.
    for (int i = 1; i < count; ++i)
        if (std::strcmp(words[i], "infinite") == 0) limits.infinite = true;
    if (count <= 2) return limits;
    for (int i = 1; i <= count - 2; ++i) {
        const char* key = words[i];
        int value = read_int32(words[i + 1]);
        // A clock given below zero has run out: it is a clock of 0, never one not given.
        if (std::strcmp(key, "wtime") == 0)
            limits.wtime = std::max(0, value);
        else if (std::strcmp(key, "btime") == 0)
            limits.btime = std::max(0, value);
        else if (std::strcmp(key, "winc") == 0)
            limits.winc = value;
        else if (std::strcmp(key, "binc") == 0)
            limits.binc = value;
        else if (std::strcmp(key, "movestogo") == 0)
            limits.movestogo = value;
        else if (std::strcmp(key, "movetime") == 0)
            limits.movetime = value;
    }
    return limits;
}

const char* ens_short_time_words(MoveLimit limit) {
    return limit == MoveLimit::clock ? "pendule trop courte" : "temps du coup trop court";
}

double ens_bank_time(double target, int bank_moves, double bank_seconds) {
    // With a target of 20 s, 10 moves and 190 s used, half of the 10 s saved is 5, clamped to 3,
    // which gives 23 s.
    double correction = (bank_moves * target - bank_seconds) * kBankFactor;
    correction = std::clamp(correction, -kBankClamp, kBankClamp);
    return std::max(kMoveFloor, target + correction);
}

double ens_clock_allowance(int clock_ms, int inc_ms, int movestogo) {
    double clock = std::max(0, clock_ms) / 1000.0;
    double inc = std::max(0, inc_ms) / 1000.0;
    double usable = std::max(0.0, clock - kClockMarginFixed - kClockMarginShare * clock);
    int spread = movestogo > 0 ? std::min(movestogo, kClockSpreadMoves) : kClockSpreadMoves;
    if (spread == 1) return usable;
    // A 60 s clock with a 1 s increment has 56.9 s usable and allows 56.9 / 8 + 1, about 8.1 s.
    // The min matters on a short clock: with 1 s left and a 10 s increment, the move gets 0.85 s,
    // as the increment is not yet on the clock.
    return std::min(usable, usable / spread + inc);
}

MoveTimePlan ens_move_time(const GoLimits& limits, int side, double target, int bank_moves,
                           double bank_seconds) {
    MoveTimePlan plan;
    // "infinite" overrides a clock or movetime given beside it, and limit stays none.
    if (limits.infinite) {
        plan.move_time = kInfiniteSeconds;
        return plan;
    }
    plan.move_time = ens_bank_time(target, bank_moves, bank_seconds);
    int clock = side == 1 ? limits.wtime : limits.btime;
    int inc = side == 1 ? limits.winc : limits.binc;
    if (clock >= 0) {
        int n = limits.movestogo > 0 ? limits.movestogo : kDefaultMovesToGo;
        double share = (clock / 1000.0 - kClockReserve) / n + inc / 1000.0;
        // With 12 s left and no increment the share is 2 / 30 s, the floor lifts it to 5 s, and
        // the allowance of about 1.41 s then cuts it.
        plan.move_time = std::max(kMoveFloor, std::min(plan.move_time, share));
        // The floor above may ask for more than the clock holds: the clock's allowance wins.
        double allowance = ens_clock_allowance(clock, inc, limits.movestogo);
        plan.move_time = std::min(plan.move_time, allowance);
        plan.limit = MoveLimit::clock;
        plan.hard_limit = allowance;
    }
    // A "movetime" given beside a clock bounds the move only when it is the tighter of the
    // two: the clock still runs, and a movetime longer than what it allows would lose on time.
    if (limits.movetime >= 0) {
        const double movetime = limits.movetime / 1000.0;
        plan.move_time = std::min(plan.move_time, movetime);
        // Against a clock allowance of 7.1 s, a movetime of 5000 becomes the limit, while one of
        // 8000 leaves the clock as the limit.
        if (plan.limit == MoveLimit::none || movetime <= plan.hard_limit) {
            plan.limit = MoveLimit::movetime;
            plan.hard_limit = movetime;
        }
    }
    return plan;
}

double ens_slice(double even_share, double machines_end, double now, int remaining) {
    // Late turns shrink the share of those remaining, but time saved never lifts a slice above
    // even_share. Past machines_end the share is negative and the minimum slice applies.
    double fair = (machines_end - now) / std::max(1, remaining);
    return std::max(kMinSlice, std::min(even_share, fair));
}

int ens_go_millis(double slice, double overhead) {
    double go = std::max(kMinGoTime, slice - overhead - kAnswerMargin);
    double ms = go * 1000.0;
    // Converting a double beyond the int range is undefined, so the cap comes before the cast.
    if (!(ms < 2.0e9)) ms = 2.0e9;
    return std::max(300, static_cast<int>(ms));
}

double ens_update_overhead(double overhead, double delay) {
    // A longer delay is adopted at once, a shorter one only by a tenth: from 1.0 s, a delay of 0.5
    // s gives 0.95 s.
    if (delay > overhead) return delay;
    return 0.9 * overhead + 0.1 * std::max(delay, 0.0);
}

int ens_judge_millis(bool infinite, double deadline, double now) {
    if (infinite) return 1000;
    double ms = (deadline - kReserveReport - now) * 1000.0;
    if (ms > 1000.0) return 1000;
    // This floor holds even after the deadline; under a hard limit ens_judge_millis_within cuts it
    // down.
    if (ms < 100.0) return 100;
    return static_cast<int>(ms);
}

int ens_judge_millis_within(int judge_ms, double hard_end, double now) {
    double left = hard_end - kHardReportReserve - now;
    // From the floor upwards at least a whole millisecond remains, so for a positive judge_ms a
    // result of 0 means no time, as ens_call_judge reads it.
    if (!(left >= kHardJudgeFloor)) return 0;
    double ms = left * 1000.0;
    return ms < judge_ms ? static_cast<int>(ms) : judge_ms;
}

double ens_machines_hard_end(double hard_end) { return hard_end - kHardJudgeFloor - kHardReportReserve; }

double ens_full_table_slice(double target) {
    // A target of 20 s gives 18.7 / 8 - 0.15, about 2.19 s.
    return (target - kReserveJudge - kReserveReport) * 0.125 - kAnswerMargin;
}

double ens_machine_speed_factor(double speed, double target) {
    if (!(speed > 0.0)) return 0.0;
    double slice = ens_full_table_slice(target);
    // Targets of about 2.5 s or less leave no positive slice, and dividing by it would give a
    // negative or infinite factor.
    if (!(slice > 0.0)) return 0.0;
    double factor = speed * target / slice;
    return std::isfinite(factor) ? factor : 0.0;
}

}  // namespace brisel::ensemble
