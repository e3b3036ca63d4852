// The move budget of a "go" command, in seconds, from its arguments (after "go", without
// any "ponder") and the side to move.
//
//   one argument: 86,400 for "infinite", else 5; none: 5
//   pairs name/value (values count only as whole 32-bit decimal integers):
//     movetime t >= 0        max(t/1000 - margin, floor), and with wtime/btime T beside it
//                            the smaller of that and the clock's budget below: the clock
//                            still runs, a movetime longer than its share loses on time
//     else "infinite"        86,400
//     else wtime/btime T     max(min(0.8 I/1000 + (T/1000)/D, 0.4 T/1000) - margin, floor)
//                            with I = winc/binc, D = movestogo or 30 when 0
//     else                   5
// The margin and the floor are the unit's: 0.1 s and 0.05 s for most machines.
//
// The move's limit is what the "go" allows the answer: the movetime, and the clock's share
// (the formula above without margin and floor), the smaller when both are given; none for
// "infinite" or without either. The machine thinks at most until the read-back reserve
// before it (thinking_seconds), and its answer is due by then (answer_due_time), even where
// the floor would let it think longer: the move read back off the machine after that still
// comes within the limit.
#pragma once

namespace brisel::machines {

inline constexpr double kInfiniteBudget = 86400.0;
inline constexpr double kDefaultBudget = 5.0;

inline constexpr double kBudgetMargin = 0.1;
inline constexpr double kBudgetFloor = 0.05;

// Real seconds kept before the move's limit for what follows the due time: the machine's
// last wait at full speed, the move read back off it and the answer written.
inline constexpr double kReadBackReserve = 0.02;

double move_budget_seconds(const char* const* args, int arg_count, bool white_to_move,
                           double margin = kBudgetMargin, double floor = kBudgetFloor);

// The move's limit in seconds (never below 0); negative when the "go" sets none.
double move_limit_seconds(const char* const* args, int arg_count, bool white_to_move);

// The seconds the machine thinks on a budget: the budget, but at most the limit less
// kReadBackReserve (never below 0; a limit below 0: none).
double thinking_seconds(double budget, double limit);

// When the answer is due: go_time + budget + margin, but never past go_time + limit less
// kReadBackReserve (nor before go_time; a limit below 0: none).
double answer_due_time(double go_time, double budget, double margin, double limit);

// Collects the arguments after "go" (tokens[1..]), leaving out every "ponder"; at most
// `room` of them. Returns their number.
int go_arguments(char* const* tokens, int token_count, const char** args, int room);

}  // namespace brisel::machines
