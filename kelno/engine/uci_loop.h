// The engine's own UCI front end: commands from the program's arguments or line by line
// from standard input, answers on standard output. Besides the protocol it carries the
// service commands: board display, evaluation breakdown, colour flip, perft, "bench",
// "speedtest" and the export of the networks.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "kelno/engine/engine.h"

namespace kelno {

// Reads the words of a "go" command into limits; start_time is taken first. A malformed
// number ends the parsing with the fields read so far. When given, *time_given tells
// whether a clock ("wtime", "btime") or "movetime" keyword was read with its value.
LimitsType parse_go_limits(std::istream& words, bool* time_given = nullptr);

class UCIEngine {
  public:
    UCIEngine(int argc, char** argv);
    ~UCIEngine();

    // Runs commands until "quit" (or the end of input), or the argument text once.
    void command_loop();
    // Runs one command line; false when it was "quit".
    bool execute(const std::string& line);

    void position_command(std::istream& words);
    void go_command(std::istream& words);
    std::uint64_t perft_command(const LimitsType& limits);
    void setoption_command(std::istream& words);
    void bench(std::istream& arguments);
    void benchmark(std::istream& arguments);

    Engine& engine() { return engine_; }

  private:
    void end_running_search();

    Engine engine_;
    bool position_refused_ = false;          // the last "position" was refused: "go" has no position
    bool search_ends_only_on_stop_ = false;  // the last "go" started a search that waits for "stop"
    bool running_limits_unbounded_ = false;  // ... and would still after a "ponderhit"
    std::vector<std::string> arguments_;     // after the program path
};

// The help text of the "help" command.
const std::string& uci_help_text();

}  // namespace kelno
