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

}  // namespace

double move_budget_seconds(const char* const* args, int arg_count, bool white_to_move, double margin,
                           double floor) {
    if (arg_count <= 0) return kDefaultBudget;
    if (arg_count == 1) return std::strcmp(args[0], "infinite") == 0 ? kInfiniteBudget : kDefaultBudget;
    long t = -1, total = -1, increment = 0, moves_to_go = 0;
    bool infinite = false;
    for (int i = 0; i < arg_count; ++i) {
        if (std::strcmp(args[i], "infinite") == 0) infinite = true;
    }
    for (int i = 0; i + 1 < arg_count; i += 2) {
        const char* name = args[i];
        long value = 0;
        if (!read_int32(args[i + 1], &value)) continue;
        if (std::strcmp(name, "movetime") == 0)
            t = value;
        else if (std::strcmp(name, white_to_move ? "wtime" : "btime") == 0)
            total = value;
        else if (std::strcmp(name, white_to_move ? "winc" : "binc") == 0)
            increment = value;
        else if (std::strcmp(name, "movestogo") == 0)
            moves_to_go = value;
    }
    if (t >= 0) return max_of(t / 1000.0 - margin, floor);
    if (infinite) return kInfiniteBudget;
    if (total != -1) {
        const double d = moves_to_go != 0 ? static_cast<double>(moves_to_go) : 30.0;
        const double tt = total / 1000.0;
        return max_of(min_of(0.8 * increment / 1000.0 + tt / d, 0.4 * tt) - margin, floor);
    }
    return kDefaultBudget;
}

int go_arguments(char* const* tokens, int token_count, const char** args, int room) {
    int n = 0;
    for (int i = 1; i < token_count && n < room; ++i) {
        if (std::strcmp(tokens[i], "ponder") == 0) continue;
        args[n++] = tokens[i];
    }
    return n;
}

}  // namespace brisel::machines
