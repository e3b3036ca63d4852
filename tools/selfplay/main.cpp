// kelno_selfplay: writes (or continues) a training data file from kelno's games against itself.
//
// Usage: kelno_selfplay --output FILE [--positions N] [--games N] [--threads N] [--nodes N]
//                       [--seed N] [--random-plies MIN MAX] [--opening-bound V]
//                       [--big-network FILE] [--small-network FILE] [--progress SECONDS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/selfplay/self_play.h"

namespace {

// Parses a whole argument as a decimal number. Empty text and trailing characters, as in "12k",
// are refused, and then out keeps its old value.
bool number(const char* text, unsigned long long* out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') return false;
    *out = v;
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: kelno_selfplay --output FILE [--positions N] [--games N] [--threads N] [--nodes N]\n"
                 "                      [--seed N] [--random-plies MIN MAX] [--opening-bound V]\n"
                 "                      [--big-network FILE] [--small-network FILE] [--progress SECONDS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Kelno::SelfPlay::SelfPlaySettings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i onto the option's argument before parsing it, so the loop does not read the
        // number as an option. A missing or malformed number gives false; no later branch matches
        // the same name, so the chain ends in usage().
        auto value = [&](unsigned long long* out) { return i + 1 < argc && number(argv[++i], out); };
        unsigned long long v = 0, w = 0;
        if (a == "--output" && i + 1 < argc) {
            s.output = argv[++i];
        } else if (a == "--big-network" && i + 1 < argc) {
            s.big_network = argv[++i];
        } else if (a == "--small-network" && i + 1 < argc) {
            s.small_network = argv[++i];
        } else if (a == "--positions" && value(&v)) {
            s.target_positions = v;
        } else if (a == "--games" && value(&v)) {
            s.max_games = v;
        } else if (a == "--threads" && value(&v) && v >= 1 && v <= 1024) {
            // The range test is part of the condition, so an out-of-range value also ends in
            // usage() and the cast to int keeps the value.
            s.threads = static_cast<int>(v);
        } else if (a == "--nodes" && value(&v) && v >= 1) {
            s.nodes = v;
        } else if (a == "--seed" && value(&v)) {
            s.seed = v;
        } else if (a == "--random-plies" && value(&v) && value(&w) && v <= w && w <= 100) {
            // The two value() calls ran left to right, so "--random-plies 8 12" gives v = 8 and w
            // = 12, and a reversed pair was refused.
            s.random_plies_min = static_cast<int>(v);
            s.random_plies_max = static_cast<int>(w);
        } else if (a == "--opening-bound" && value(&v) && v <= 30000) {
            s.opening_bound = static_cast<int>(v);
        } else if (a == "--progress" && value(&v) && v <= 86400) {
            s.progress_seconds = static_cast<int>(v);
        } else {
            return usage();
        }
    }
    // The output file is the one setting without a usable default. Exit codes: 2 for bad
    // arguments, 1 for a failed run, 0 for success.
    if (s.output.empty()) return usage();
    std::string error;
    if (!Kelno::SelfPlay::run_self_play(s, &error)) {
        std::fprintf(stderr, "kelno_selfplay: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
