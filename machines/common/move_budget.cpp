/*
 * Turns the arguments of a "go" into a thinking time and a due time. go_arguments prepares the
 * list, read_limits parses it for both move_budget_seconds and move_limit_seconds, and
 * thinking_seconds and answer_due_time then combine the two results. A negative limit means none
 * all the way through, so it can be passed on unchecked. No state is kept between calls.
 */
#include "machines/common/move_budget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace brisel::machines {
namespace {

// A whole-token decimal integer with an optional sign, within 32 bits.
bool read_int32(const char* text, long* value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success. Where long has 32 bits,
    // ERANGE is the only sign of overflow, since the INT_MIN and INT_MAX tests cannot fail there.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    // strtol skips leading blanks; a token has none, but refuse them all the same.
    if (text[0] == ' ' || text[0] == '\t') return false;
    *value = v;
    return true;
}

double max_of(double a, double b) { return a > b ? a : b; }
double min_of(double a, double b) { return a < b ? a : b; }

// What the arguments of a "go" say, by the pairs name/value and the word "infinite".
struct GoLimits {
    // A total of -1 means no clock was given, while any other negative total still counts as a
    // clock and ends up at the floor.
    long movetime = -1, total = -1, increment = 0, moves_to_go = 0;
    bool infinite = false;
};

GoLimits read_limits(const char* const* args, int arg_count, bool white_to_move) {
    GoLimits g;
    for (int i = 0; i < arg_count; ++i) {
        if (std::strcmp(args[i], "infinite") == 0) g.infinite = true;
    }
    for (int i = 0; i + 1 < arg_count; i += 2) {
        const char* name = args[i];
        long value = 0;
        // A value that does not parse leaves the field as it was; when a name is repeated, the
        // last readable value wins.
        if (!read_int32(args[i + 1], &value)) continue;
        if (std::strcmp(name, "movetime") == 0)
            g.movetime = value;
        else if (std::strcmp(name, white_to_move ? "wtime" : "btime") == 0)
            g.total = value;
        else if (std::strcmp(name, white_to_move ? "winc" : "binc") == 0)
            g.increment = value;
        else if (std::strcmp(name, "movestogo") == 0)
            g.moves_to_go = value;
    }
    return g;
}

// The clock's share of the move before any margin: min(0.8 I + T/D, 0.4 T).
double clock_share(const GoLimits& g) {
    // With T = 60000, I = 1000 and no movestogo this is min(0.8 + 2, 24) = 2.8 seconds. With T =
    // 1000 and I = 5000 the 0.4 T cap decides, giving 0.4 seconds.
    const double d = g.moves_to_go != 0 ? static_cast<double>(g.moves_to_go) : 30.0;
    const double tt = g.total / 1000.0;
    return min_of(0.8 * g.increment / 1000.0 + tt / d, 0.4 * tt);
}

// The latest the answer may be due after the go: the limit less the read-back reserve.
double latest_due(double limit) { return max_of(limit - kReadBackReserve, 0.0); }

}  // namespace

double move_budget_seconds(const char* const* args, int arg_count, bool white_to_move, double margin,
                           double floor) {
    if (arg_count <= 0) return kDefaultBudget;
    if (arg_count == 1) return std::strcmp(args[0], "infinite") == 0 ? kInfiniteBudget : kDefaultBudget;
    const GoLimits g = read_limits(args, arg_count, white_to_move);
    const bool clock = g.total != -1;
    // A clock of 3000 without increment has a share of 0.1; less the usual margin of 0.1 that is
    // 0, so the floor raises it to 0.05.
    const double clock_budget = clock ? max_of(clock_share(g) - margin, floor) : 0.0;
    if (g.movetime >= 0) {
        const double budget = max_of(g.movetime / 1000.0 - margin, floor);
        return clock ? min_of(budget, clock_budget) : budget;
    }
    if (g.infinite) return kInfiniteBudget;
    if (clock) return clock_budget;
    return kDefaultBudget;
}

double move_limit_seconds(const char* const* args, int arg_count, bool white_to_move) {
    if (arg_count <= 1) return -1;
    const GoLimits g = read_limits(args, arg_count, white_to_move);
    double limit = -1;
    if (g.movetime >= 0) limit = g.movetime / 1000.0;
    // Follows the precedence in move_budget_seconds: "infinite" sets the clock aside unless a
    // movetime is given too.
    if (g.total != -1 && (g.movetime >= 0 || !g.infinite)) {
        // An overdrawn clock gives a limit of 0 here, because a negative result would read as no
        // limit.
        const double share = max_of(clock_share(g), 0.0);
        limit = limit < 0 ? share : min_of(limit, share);
    }
    return limit;
}

double thinking_seconds(double budget, double limit) {
    return limit >= 0 ? min_of(budget, latest_due(limit)) : budget;
}

double answer_due_time(double go_time, double budget, double margin, double limit) {
    const double after = budget + margin;
    // For a movetime of 1000 with margin 0.1, budget plus margin is 1.0, but the limit of 1.0 less
    // the reserve makes the answer due 0.98 seconds after the go.
    return go_time + (limit >= 0 ? min_of(after, latest_due(limit)) : after);
}

int go_arguments(char* const* tokens, int token_count, const char** args, int room) {
    int n = 0;
    // Starts at 1 to skip the command word. args receives the token pointers themselves, so the
    // tokens must outlive it.
    for (int i = 1; i < token_count && n < room; ++i) {
        if (std::strcmp(tokens[i], "ponder") == 0) continue;
        args[n++] = tokens[i];
    }
    return n;
}

}  // namespace brisel::machines
