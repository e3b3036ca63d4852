// The "bench" and "speedtest" drivers of the UCI loop.
#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>

#include "kelno/engine/bench_positions.h"
#include "kelno/engine/console.h"
#include "kelno/engine/debug_stats.h"
#include "kelno/engine/option_text.h"
#include "kelno/engine/report_lines.h"
#include "kelno/engine/uci_loop.h"
#include "kelno/engine/version_text.h"
#include "platform/memory/large_pages.h"
#include "kelno/search/steady_clock.h"

namespace kelno {

namespace {

// Searching backwards from index 0 can match only at index 0, so a long text is not scanned: "go
// depth 5" matches "go ", while "position go " does not.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Runs its action when the scope ends, also when it ends by an exception: the bench's
// listeners hold the bench's own locals and must not outlive them.
class ScopeExit {
  public:
    // The action must not be empty and must not throw: it runs in a destructor, where an escaping
    // exception ends the program.
    explicit ScopeExit(std::function<void()> action) : action_(std::move(action)) {}
    // Copying is deleted because two copies would each run the action.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { action_(); }

  private:
    std::function<void()> action_;
};

void print_info_string(const std::string& text) {
    const std::string line = "info string " + text;
    console_write_line(line.data(), line.size());
}

}  // namespace

// Runs the commands from bench_command_list one after another on this engine, waiting for each
// search before going on, and adds up the nodes of searches and perft runs. The total and the
// speed go to standard error, apart from the search reports.
void UCIEngine::bench(std::istream& arguments) {
    std::string error;
    const std::vector<std::string> list = bench_command_list(engine_.position_fen(), arguments, &error);
    if (!error.empty()) {
        // Errors that begin with "bench " go out as an info string, the others to standard error.
        // Either way the return comes before the listener is replaced, so there is nothing to put
        // back.
        if (starts_with(error, "bench "))
            print_info_string(error);
        else
            std::cerr << error << std::endl;
        return;
    }

    // Declared before the scope guard, as is the saved listener, so both still exist when the
    // guard stops the search and swaps the listeners. Moving them below it would leave dangling
    // references.
    std::uint64_t last_nodes = 0;
    std::function<void(const InfoFull&)> previous = engine_.search_listeners().on_full_info;
    engine_.set_full_info_listener([this, &last_nodes](const InfoFull& report) {
        // Each report overwrites the count instead of adding to it, so after a search this holds
        // the figure of its last report.
        last_nodes = report.nodes;
        // The option is looked up at each report, so a setoption within the command list affects
        // the searches after it.
        print_full_report(report, engine_.options_map().lookup("UCI_ShowWDL").as_int() != 0);
    });
    // The listener in place before (the loop's printer) is put back, however the bench ends.
    const ScopeExit restore([this, &previous] {
        // The search is stopped and waited for before the swap, so that no report can arrive while
        // the listener is being replaced.
        engine_.stop_search();
        engine_.wait_until_search_done();
        engine_.set_full_info_listener(std::move(previous));
    });
    const auto num = std::count_if(list.begin(), list.end(), [](const std::string& s) {
        return starts_with(s, "go ") || starts_with(s, "eval");
    });
    // A bench runs to its end and prints its figures: the lines read meanwhile, "stop" and
    // "quit" among them, wait for their turn (its own waits for a search are not theirs).
    const Waiting waiting(*this, WaitKind::long_command);

    std::uint64_t nodes = 0;
    int k = 0;
    std::int64_t start = steady_now_ms();
    for (const std::string& command : list) {
        std::istringstream words(command);
        std::string token;
        // Taking the first word leaves the stream at the arguments, which is where the parsers
        // below go on reading.
        words >> std::skipws >> token;
        if (token == "go" || token == "eval") {
            std::cerr << "\nPosition: " << ++k << "/" << num << " (" << engine_.position_fen() << ")"
                      << std::endl;
            if (token == "go") {
                const LimitsType limits = parse_go_limits(words);
                if (limits.perft != 0) {
                    // Perft returns its own node count, so it is added directly and not through
                    // the listener.
                    nodes += perft_command(limits);
                } else {
                    engine_.start_search(limits);
                    engine_.wait_until_search_done();
                    nodes += last_nodes;
                }
                // Cleared so that a following search that sends no report adds 0 and not this
                // search's count again.
                last_nodes = 0;
            } else {
                engine_.evaluation_breakdown();
            }
        } else if (token == "setoption") {
            // Options change only while no search is running.
            engine_.wait_until_search_done();
            apply_setoption(engine_.options_map(), words);
        } else if (token == "position") {
            position_command(words);
        } else if (token == "ucinewgame") {
            engine_.reset_search_state();
            start = steady_now_ms();  // clearing the tables is not timed
        }
    }
    // The added millisecond keeps the divisor below from being 0 when the list finishes within one
    // clock tick.
    const std::int64_t elapsed = steady_now_ms() - start + 1;

    debug_stats_print();
    std::cerr << "\n==========================="
              << "\nTotal time (ms) : " << elapsed << "\nNodes searched  : " << nodes
              << "\nNodes/second    : " << 1000 * nodes / std::uint64_t(elapsed) << std::endl;
}

// Plays the command list twice: first up to its third search as an untimed warm-up, then from the
// top with each search timed. Search output is silenced throughout, and only progress and the
// final table are written, to standard error.
void UCIEngine::benchmark(std::istream& arguments) {
    const SpeedtestSetup setup = speedtest_setup(arguments);
    if (!setup.error.empty()) {
        print_info_string(setup.error);
        return;
    }

    std::uint64_t last_nodes = 0;
    // Set up before the listeners are replaced, and after last_nodes, which one of them refers to.
    // The guard therefore ends the search and installs the usual listeners while that variable
    // still exists.
    const ScopeExit restore([this] {
        engine_.stop_search();
        engine_.wait_until_search_done();
        init_search_update_listeners(engine_);
    });
    engine_.set_full_info_listener([&last_nodes](const InfoFull& report) { last_nodes = report.nodes; });
    engine_.set_iteration_listener([](const InfoIteration&) {});
    engine_.set_no_moves_listener([](const InfoShort&) {});
    engine_.set_best_move_listener([](std::string_view, std::string_view) {});
    engine_.set_network_check_listener([](std::string_view) {});

    const auto num = std::count_if(setup.commands.begin(), setup.commands.end(),
                                   [](const std::string& s) { return starts_with(s, "go "); });
    // The speed test (150 s by default) runs to its end, as a bench does: the lines read
    // meanwhile wait for their turn.
    const Waiting waiting(*this, WaitKind::long_command);

    for (const std::string& setting :
         {"name Threads value " + std::to_string(setup.threads),
          "name Hash value " + std::to_string(setup.hash_mb), std::string("name UCI_Chess960 value false")}) {
        // Waiting before each setting keeps the thread count and hash size from changing under a
        // running search.
        engine_.wait_until_search_done();
        apply_setoption_text(engine_.options_map(), setting);
    }

    // Warm-up: the first three searches.
    int k = 0;
    for (const std::string& command : setup.commands) {
        std::istringstream words(command);
        std::string token;
        words >> token;
        if (token == "position")
            position_command(words);
        else if (token == "ucinewgame")
            engine_.reset_search_state();
        else if (token == "go") {
            // The carriage return moves back to the start of the line, so each position overwrites
            // the progress text of the one before.
            std::cerr << "\rWarmup position " << ++k << "/" << 3;
            engine_.start_search(parse_go_limits(words));
            engine_.wait_until_search_done();
            if (k == 3) break;
        }
    }
    std::cerr << "\n";
    // Clears the state left by the warm-up, so the timed run does not profit from positions it is
    // about to search again.
    engine_.reset_search_state();

    std::uint64_t nodes = 0, searches = 0;
    std::int64_t total_time = 0;
    unsigned max_h = 0, max_g = 0;
    std::uint64_t sum_h = 0, sum_g = 0;
    k = 0;
    for (const std::string& command : setup.commands) {
        std::istringstream words(command);
        std::string token;
        words >> token;
        if (token == "position")
            position_command(words);
        else if (token == "ucinewgame")
            engine_.reset_search_state();
        else if (token == "go") {
            std::cerr << "\rPosition " << ++k << "/" << num;
            const LimitsType limits = parse_go_limits(words);
            // Cleared before the search because the warm-up, too, has left a count here.
            last_nodes = 0;
            // The clock covers only the search and the wait for it. Setting up positions, clearing
            // state and parsing limits fall outside the measured time.
            const std::int64_t t0 = steady_now_ms();
            engine_.start_search(limits);
            engine_.wait_until_search_done();
            const std::int64_t t1 = steady_now_ms();
            ++searches;
            total_time += t1 - t0;
            // Both readings are taken after the search has ended and outside the timed span. They
            // feed the "single search" and "single game" rows of the table.
            const unsigned h = engine_.hash_occupancy(0);
            const unsigned g = engine_.hash_occupancy(999);
            max_h = std::max(max_h, h);
            max_g = std::max(max_g, g);
            sum_h += h;
            sum_g += g;
            nodes += last_nodes;
        }
    }
    debug_stats_print();
    std::cerr << "\n";

    std::string binding = engine_.thread_binding_text();
    if (binding.empty()) binding = "none";
    // Time and search count are raised to at least 1 because both are divisors below; a list
    // without searches then prints zeros instead of dividing by zero.
    const std::int64_t time = std::max<std::int64_t>(total_time, 1);
    searches = std::max<std::uint64_t>(searches, 1);
    // Averages and speed use whole-number division: readings of 100, 200 and 301 give a maximum of
    // 301 and an average of 601 / 3 = 200. Nodes are multiplied by 1000 before dividing by
    // milliseconds, so 3,000 nodes in 2 ms give 1,500,000 per second. The "Large pages" row has no
    // line break of its own and relies on the text before it ending with one.
    std::cerr << "==========================="
              << "\nVersion                    : " << engine_version_text() << compiler_info_text()
              << "Large pages                : " << (Platform::Memory::large_pages_usable() ? "yes" : "no")
              << "\nUser invocation            : speedtest " << setup.user_invocation
              << "\nFilled invocation          : speedtest " << setup.filled_invocation
              << "\nAvailable processors       : " << engine_.numa_config_text()
              << "\nThread count               : " << setup.threads
              << "\nThread binding             : " << binding
              << "\nTT size [MiB]              : " << setup.hash_mb << "\nHash max, avg [per mille]  : "
              << "\n    single search          : " << max_h << ", " << sum_h / searches
              << "\n    single game            : " << max_g << ", " << sum_g / searches
              << "\nTotal nodes searched       : " << nodes
              << "\nTotal search time [s]      : " << double(time) / 1000
              << "\nNodes/second               : " << 1000 * nodes / std::uint64_t(time) << std::endl;
}

}  // namespace kelno
