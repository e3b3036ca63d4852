#pragma once
// The time plan of one move: the move time from the target, the game's time bank and the
// "go" limits; the machines' slices and go times; the answer-delay estimate; the judge's
// time; and the speed factor that makes a machine's slice worth a whole move.

namespace brisel::ensemble {

// The constants of the plan.
constexpr double kInfiniteSeconds = 86400.0;
constexpr double kBankFactor = 0.5;
constexpr double kBankClamp = 3.0;
constexpr double kMoveFloor = 5.0;
constexpr double kClockReserve = 10.0;
constexpr int kDefaultMovesToGo = 30;
constexpr double kReserveJudge = 1.0;   // kept before the deadline for the judge
constexpr double kReserveReport = 0.3;  // and for the report
constexpr double kMinSlice = 0.5;
constexpr double kAnswerMargin = 0.15;
constexpr double kMinGoTime = 0.3;
constexpr double kGraceAfterStop = 0.3;
constexpr double kGraceLongStop = 2.0;  // added under "infinite" or after an outside "stop"

// Safety margin kept on the clock: transport to the interface, its own bookkeeping and the
// timer's granularity. The move never uses the clock's last kClockMarginFixed seconds plus
// kClockMarginShare of what is left.
constexpr double kClockMarginFixed = 0.1;
constexpr double kClockMarginShare = 0.05;
// At most 1/8 of the usable clock goes into one move (1/movestogo when fewer moves are
// left to the time control), besides the increment.
constexpr int kClockSpreadMoves = 8;
// What the end of a move with a hard limit keeps for the judge and the report. Below
// kHardJudgeFloor the judge is not asked at all; the report's lines take a few ms. A few
// milliseconds left are still worth a judgement: its first iteration, which it always
// completes, already sees a mate in one, and at a clock of a few hundred ms without
// increment no machine has time for the move, so nothing else would search it.
constexpr double kHardJudgeFloor = 0.002;
constexpr double kHardReportReserve = 0.015;

// The limits of a "go" (milliseconds; -1 not given).
struct GoLimits {
    bool infinite = false;
    int wtime = -1, btime = -1, winc = 0, binc = 0, movestogo = 0, movetime = -1;
};

// Reads the limits from the "go" words (word 0 is "go"): every word from 1 to count - 2
// is tried as a key whose value is the next word; the last occurrence wins. A "wtime" or
// "btime" below zero (a clock already overrun) reads as 0, so that it still limits the move.
GoLimits ens_parse_go_limits(char** words, int count);

// What bounds a move beyond the time aimed at: nothing, the side's clock, or a "movetime".
enum class MoveLimit { none, clock, movetime };

// The journal's words for a limit too short for what it must hold: "pendule trop courte"
// for a clock, "temps du coup trop court" for a "movetime".
const char* ens_short_time_words(MoveLimit limit);

// The time planned for one move.
struct MoveTimePlan {
    double move_time = 0.0;  // the time aimed at, seconds
    MoveLimit limit = MoveLimit::none;
    double hard_limit = 0.0;  // unless limit is none: the move must end within this, seconds
};

// The bank's correction clamped to +-3 s, and the target it gives (at least 5 s).
double ens_bank_time(double target, int bank_moves, double bank_seconds);

// The move time of a "go" for the side to move (1 White, 0 Black). A clock-derived
// time never exceeds what the clock and the increment allow, less a safety margin, and
// the plan then carries that bound as hard_limit; a "movetime" is its own hard limit. With
// both, the tighter bound is kept (its kind in limit) and the aim is the smaller of the two.
MoveTimePlan ens_move_time(const GoLimits& limits, int side, double target, int bank_moves,
                           double bank_seconds);

// The most one move may use of a clock of clock_ms with increment inc_ms.
double ens_clock_allowance(int clock_ms, int inc_ms, int movestogo);

// A machine's slice: max(0.5, min(V, (E - now) / R)).
double ens_slice(double even_share, double machines_end, double now, int remaining);

// The go time of a slice in milliseconds: max(0.3, W - overhead - 0.15) truncated, >= 300.
int ens_go_millis(double slice, double overhead);

// The answer-delay estimate after an answer delay beyond the go time of `delay` seconds.
double ens_update_overhead(double overhead, double delay);

// The judge's time in ms: 1000 under infinite, else (deadline - 0.3 - now) in 100..1000.
int ens_judge_millis(bool infinite, double deadline, double now);

// The judge's time of a move that must end by hard_end: judge_ms, but never past hard_end
// less the report's reserve, so below the 100 ms floor the judge searches what is left;
// 0 when less than kHardJudgeFloor is left (the move is then decided without the judge).
int ens_judge_millis_within(int judge_ms, double hard_end, double now);

// The latest end of the machines' turns in a move that must end by hard_end: the judge's
// floor and the report's reserve stay after it.
double ens_machines_hard_end(double hard_end);

// The speed factor sent to the machines: S * T / slice with the slice of eight machines
// (T - 1.3) / 8 - 0.15; 0 (as fast as possible) when S <= 0 or the result is not finite.
double ens_machine_speed_factor(double speed, double target);
double ens_full_table_slice(double target);

}  // namespace brisel::ensemble
