// The command lists of the "bench" and "speedtest" commands and their built-in positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace kelno {

// 53 entries: FENs (some followed by " moves " and moves) and three setoption lines.
extern const std::vector<std::string> bench_default_positions;

// Five games, each the FENs of one game at successive full moves with one side to move.
const std::vector<std::vector<std::string>>& speedtest_games();

// The longest line a bench position file may hold, far above any FEN with its moves.
inline constexpr std::size_t bench_line_limit = 16384;

// From the words after "bench": hash (16), threads (1), limit (13), position source
// ("default", "current" or a file name) and limit type ("depth"): the Threads, Hash and
// "ucinewgame" lines, then per entry "position fen ..." and the search line ("go <type>
// <limit>" or "eval"); setoption entries are taken unchanged. A file that cannot be opened
// gives an empty list and the text "Unable to open file " and its name in *error (and why,
// when it is no regular file); so do a file with a line longer than bench_line_limit, a
// limit type that is no search limit and a limit that is not a positive decimal number.
std::vector<std::string> bench_command_list(const std::string& current_fen, std::istream& arguments,
                                            std::string* error = nullptr);

struct SpeedtestSetup {
    std::int32_t hash_mb = 0;
    std::int32_t threads = 0;
    std::vector<std::string> commands;
    std::string user_invocation;
    std::string filled_invocation;
    std::string error;  // a refused argument: then there are no commands
};

// From the words after "speedtest": threads, hash in MiB and seconds, with defaults. Seconds
// that are not positive (or overflow as milliseconds) give no commands and a text in error.
SpeedtestSetup speedtest_setup(std::istream& arguments);

// The thread count the speed test defaults to: the larger of the standard library's hardware
// thread count and the system's active processors over all processor groups.
int speedtest_default_threads();

}  // namespace kelno
