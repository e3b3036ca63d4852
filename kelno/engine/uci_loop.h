// The engine's own UCI front end: commands from the program's arguments or line by line
// from standard input, answers on standard output. Besides the protocol it carries the
// service commands: board display, evaluation breakdown, colour flip, perft, "bench",
// "speedtest" and the export of the networks.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "kelno/engine/engine.h"

namespace kelno {

// Reads the words of a "go" command into limits; start_time is taken first. A malformed
// number ends the parsing with the fields read so far. When given, *time_given tells
// whether a clock ("wtime", "btime") or "movetime" keyword was read with its value, and
// *refused gets the text of a value that refuses the whole command (a negative node count,
// which would otherwise read as an all but endless limit); it stays empty otherwise.
LimitsType parse_go_limits(std::istream& words, bool* time_given = nullptr, std::string* refused = nullptr);

// The lines read from standard input while the loop runs, shared with the thread that
// reads them (defined with the loop).
struct UciInput;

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

    // What a command does to the lines that come while it waits (for a search, a perft, a
    // bench or a speed test). Read from standard input, "isready" is answered at once and
    // "quit" ends the wait; "stop" ends the search or perft waited for (a bench or speed
    // test runs on). Each is still run in its turn afterwards, all but "isready".
    enum class WaitKind { none, search, perft, long_command };
    class Waiting {
      public:
        Waiting(UCIEngine& loop, WaitKind kind);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

      private:
        UciInput* input_;
        WaitKind previous_ = WaitKind::none;
        bool previous_stopping_ = false;
    };

  private:
    void end_running_search();
    // Whether "quit" (or the end of input) has been read: the commands before it still run,
    // but every search, perft, bench or speed test they start ends at once.
    bool quit_read() const;
    // Starts a search, then stops it at once if "quit" was read meanwhile: the reader's
    // stop may have come before the start, which clears it.
    void start_search_unless_quit(const LimitsType& limits);

    Engine engine_;
    bool position_refused_ = false;          // the last "position" was refused: "go" has no position
    bool search_ends_only_on_stop_ = false;  // the last "go" started a search that waits for "stop"
    bool running_limits_unbounded_ = false;  // ... and would still after a "ponderhit"
    std::vector<std::string> arguments_;     // after the program path
    std::shared_ptr<UciInput> input_;        // while the loop reads standard input
};

// The help text of the "help" command.
const std::string& uci_help_text();

}  // namespace kelno
