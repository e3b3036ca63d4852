// The move budget of a "go" command, in seconds, from its arguments (after "go", without
// any "ponder") and the side to move.
//
//   one argument: 86,400 for "infinite", else 5; none: 5
//   pairs name/value (values count only as whole 32-bit decimal integers):
//     movetime t >= 0        max(t/1000 - margin, floor)
//     else "infinite"        86,400
//     else wtime/btime T     max(min(0.8 I/1000 + (T/1000)/D, 0.4 T/1000) - margin, floor)
//                            with I = winc/binc, D = movestogo or 30 when 0
//     else                   5
// The margin and the floor are the unit's: 0.1 s and 0.05 s for most machines.
//
// The move's limit is what the "go" allows the answer: the movetime, and the clock's share
// (the formula above without margin and floor), the smaller when both are given; none for
// "infinite" or without either. The answer is due by then even where the floor lets the
// machine think longer.
#pragma once

namespace brisel::machines {

inline constexpr double kInfiniteBudget = 86400.0;
inline constexpr double kDefaultBudget = 5.0;

inline constexpr double kBudgetMargin = 0.1;
inline constexpr double kBudgetFloor = 0.05;

double move_budget_seconds(const char* const* args, int arg_count, bool white_to_move,
                           double margin = kBudgetMargin, double floor = kBudgetFloor);

// The move's limit in seconds (never below 0); negative when the "go" sets none.
double move_limit_seconds(const char* const* args, int arg_count, bool white_to_move);

// When the answer is due: go_time + budget + margin, but never past go_time + limit (a
// limit below 0: none).
double answer_due_time(double go_time, double budget, double margin, double limit);

// Collects the arguments after "go" (tokens[1..]), leaving out every "ponder"; at most
// `room` of them. Returns their number.
int go_arguments(char* const* tokens, int token_count, const char** args, int room);

}  // namespace brisel::machines
