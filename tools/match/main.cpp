// kelno_match: plays a match between two UCI engines and prints the first engine's W-D-L,
// its Elo difference with the 95% interval, time losses and illegal moves.
//
// Usage: kelno_match --engine COMMAND [--name NAME] [--option NAME=VALUE ...]
//                    --engine COMMAND [--name NAME] [--option NAME=VALUE ...]
//                    --openings FILE [--games N] [--tc SECONDS+SECONDS] [--concurrency N]
//                    [--grace MS] [--nodes N] [--pgn FILE] [--scratch FOLDER]
// With --nodes every move is searched to that node count and the clock plays no part.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/match/match.h"

namespace {

// Returns 2 so that main can return the call directly; a match that cannot start because of its
// folder or openings returns 1 instead.
int usage() {
    std::fprintf(stderr,
                 "usage: kelno_match --engine COMMAND [--name NAME] [--option NAME=VALUE ...]\n"
                 "                   --engine COMMAND [--name NAME] [--option NAME=VALUE ...]\n"
                 "                   --openings FILE [--games N] [--tc SECONDS+SECONDS] [--concurrency N]\n"
                 "                   [--grace MS] [--nodes N] [--pgn FILE] [--scratch FOLDER]\n");
    return 2;
}

// Reads seconds and gives milliseconds: "10+0.1" becomes 10000 and 100, and "10" alone has an
// increment of 0. The base must be above zero and the increment not negative. The outputs are
// written only on success, so a failed parse leaves the settings as they were.
bool parse_clock(const std::string& text, long long* base_ms, long long* inc_ms) {
    const std::size_t plus = text.find('+');
    char* end = nullptr;
    const double base = std::strtod(text.c_str(), &end);
    // strtod leaves end at the start of the text when it finds no number at all.
    if (end == text.c_str() || base <= 0) return false;
    double inc = 0;
    if (plus != std::string::npos) {
        const char* at = text.c_str() + plus + 1;
        inc = std::strtod(at, &end);
        if (end == at || *end != '\0' || inc < 0) return false;
    } else if (*end != '\0') {
        return false;
    }
    *base_ms = std::llround(base * 1000);
    *inc_ms = std::llround(inc * 1000);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Kelno::Match;
    MatchSettings s;
    int engines = 0;
    std::string openings_path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so one given last without its value matches no branch and
        // ends in the usage text. A third --engine ends there too.
        const bool has = i + 1 < argc;
        if (a == "--engine" && has && engines < 2) {
            s.engines[engines].command = argv[++i];
            // A default name, "engine1" or "engine2", which a later --name replaces.
            s.engines[engines].name = "engine" + std::to_string(engines + 1);
            ++engines;
        } else if (a == "--name" && has && engines > 0) {
            // --name and --option apply to the engine named last, so they must come after its
            // --engine.
            s.engines[engines - 1].name = argv[++i];
        } else if (a == "--option" && has && engines > 0) {
            const std::string o = argv[++i];
            const std::size_t eq = o.find('=');
            if (eq == std::string::npos) return usage();
            // The split is at the first '=', so the value may hold more of them: "Hash=64" gives
            // "Hash" and "64", and "A=b=c" gives "A" and "b=c".
            s.engines[engines - 1].options.emplace_back(o.substr(0, eq), o.substr(eq + 1));
        } else if (a == "--openings" && has) {
            openings_path = argv[++i];
        } else if (a == "--games" && has) {
            s.games = std::atoi(argv[++i]);
        } else if (a == "--concurrency" && has) {
            s.concurrency = std::atoi(argv[++i]);
        } else if (a == "--nodes" && has) {
            s.nodes = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--grace" && has) {
            s.grace_ms = std::atoll(argv[++i]);
        } else if (a == "--tc" && has) {
            if (!parse_clock(argv[++i], &s.base_ms, &s.increment_ms)) return usage();
        } else if (a == "--pgn" && has) {
            s.pgn_path = argv[++i];
        } else if (a == "--scratch" && has) {
            s.scratch_folder = argv[++i];
        } else {
            return usage();
        }
    }
    // atoi gives 0 for text that is not a number, so such a value for --games or --concurrency is
    // caught here by the lower bounds.
    if (engines != 2 || openings_path.empty() || s.games < 1 || s.concurrency < 1 || s.concurrency > 64 ||
        s.grace_ms < 0)
        return usage();
    std::string error;
    // The folder is checked first, and the openings are read only if it exists, so error holds the
    // message of the check that failed. Success also means that the list of openings is not empty,
    // which play_match relies on when it picks one by remainder.
    if (!check_scratch_folder(s.scratch_folder, &error) || !read_openings(openings_path, &s.openings, &error)) {
        std::fprintf(stderr, "kelno_match: %s\n", error.c_str());
        return 1;
    }
    const std::vector<GameRecord> games = play_match(s);
    const MatchSummary m = summarise(games);
    // The estimate uses only the three counts for the first engine, so a positive difference
    // favours the engine given first on the command line.
    const EloEstimate e = elo_estimate(m.wins, m.draws, m.losses);
    const char* a = s.engines[0].name.c_str();
    const char* b = s.engines[1].name.c_str();
    // The same test chooses between node count and clock during play, so the printed line shows
    // the limit that was really used.
    if (s.nodes > 0)
        std::printf("match: %s - %s, %d games at %llu nodes per move\n", a, b, s.games,
                    static_cast<unsigned long long>(s.nodes));
    else
        std::printf("match: %s - %s, %d games at %.3g s + %.3g s\n", a, b, s.games, s.base_ms / 1000.0,
                    s.increment_ms / 1000.0);
    std::printf("W-D-L: %d-%d-%d (score %.1f%%)\n", m.wins, m.draws, m.losses, 100.0 * e.score);
    std::printf("elo: %+.1f (95%% interval %+.1f .. %+.1f)\n", e.elo, e.low, e.high);
    std::printf("time losses: %s %d, %s %d\n", a, m.time_losses[0], b, m.time_losses[1]);
    std::printf("illegal moves: %s %d, %s %d\n", a, m.illegal_moves[0], b, m.illegal_moves[1]);
    std::printf("no answer: %s %d, %s %d\n", a, m.no_answers[0], b, m.no_answers[1]);
    // The exit code says only that the match was played; losses and failed games are in the
    // printed counts.
    return 0;
}
