// The engine's own UCI front end: commands from the program's arguments or line by line
// from standard input, answers on standard output. Besides the protocol it carries the
// service commands: board display, evaluation breakdown, colour flip, perft, "bench",
// "speedtest" and the export of the networks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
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

// The longest line of standard input the loop takes, in bytes, its newline not counted: a
// position line of the longest game is a few kilobytes. A longer line is refused whole.
inline constexpr std::size_t input_line_limit = std::size_t{1} << 20;
enum class InputLineRead { line, too_long, end };
// Reads one line (without its newline) into line. A line longer than input_line_limit
// gives too_long; *length, when given, gets the line's length as read.
// A line that is too long leaves its first word only. end: nothing was left to read.
InputLineRead read_input_line(std::streambuf* in, std::string& line, std::size_t* length = nullptr);

// A line of standard input as the reader queues it: refused_length is not 0 for a line
// refused for its length (text then holds its first word only).
struct InputLine {
    std::string text;
    std::size_t refused_length = 0;
};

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
    // bench or a speed test). Read from standard input, "isready" is answered at once while
    // a search started by "go" runs; "stop" ends the search or perft waited for (a bench or
    // speed test runs on); "quit" ends the search waited for (a perft, bench or speed test
    // runs to its end). Each is still run in its turn afterwards, but an "isready" answered.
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
    // Answers a line refused for its length, in its turn; always true.
    bool refuse_long_line(const InputLine& line);
    // Whether "quit" (or the end of input) has been read: the commands before it still run,
    // but every search they start with "go" ends at once.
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
