// A match between two UCI engines: games at a clock with increment from an opening list,
// each opening played twice with the colours exchanged, several games at once. The driver
// keeps the clocks, checks every move on its own board and ends each game by the rules;
// it judges the clocks as the engine's match tests do (platform/tests/child_process.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kelno::Match {

struct EngineSetup {
    std::string command;
    std::string name;
    std::vector<std::pair<std::string, std::string>> options;  // sent as setoption
};

struct MatchSettings {
    EngineSetup engines[2];
    int games = 2;
    int concurrency = 1;
    long long base_ms = 10000;
    long long increment_ms = 100;
    // The overrun of a move tolerated before a time loss: by the engine's own count at most
    // this; by the measured time at least this, at least a second, and more when the
    // engine's measured round trip is longer. The time beyond the round trip is still
    // charged to the clock, so an engine that overruns loses its time.
    long long grace_ms = 0;
    std::uint64_t nodes = 0;            // a fixed node count per move instead of the clock
    int max_plies = 600;                // moves the engines play before a game ends at the move limit
    std::vector<std::string> openings;  // move lists from the start position
    std::string scratch_folder = ".";
    std::string pgn_path;  // empty: no game record file
    bool progress = true;
};

enum class GameEnd {
    checkmate,
    stalemate,
    repetition,
    fifty_moves,
    material,
    move_limit,
    time_loss,
    illegal_move,
    no_answer
};

struct GameRecord {
    int number = 0;
    int white = 0;   // index of the engine with White
    int result = 0;  // for White: 1, 0, -1
    GameEnd end = GameEnd::move_limit;
    int offender = -1;  // engine index for time losses, illegal moves and missing answers
    std::string detail;
    std::string opening;
    std::vector<std::string> moves;
};

const char* game_end_name(GameEnd end);

struct MatchSummary {
    int wins = 0, draws = 0, losses = 0;  // for the first engine
    int time_losses[2] = {0, 0};
    int illegal_moves[2] = {0, 0};
    int no_answers[2] = {0, 0};
};

MatchSummary summarise(const std::vector<GameRecord>& games);

// Elo difference of the first engine and its 95% interval, from the game scores' spread.
struct EloEstimate {
    double elo = 0, low = 0, high = 0;
    double score = 0;  // points per game for the first engine
};
EloEstimate elo_estimate(int wins, int draws, int losses);

// Plays the whole match; lines of progress go to the standard error stream.
std::vector<GameRecord> play_match(const MatchSettings& settings);

// Reads an opening file: one opening per line, UCI moves from the start position; empty
// lines and lines starting with '#' are skipped. Fails naming the line of an illegal move.
bool read_openings(const std::string& path, std::vector<std::string>* openings, std::string* error);

// The engines' output files go to the scratch folder: a match refuses to start, with the
// folder named, when it is not an existing folder (every engine would otherwise fail to start
// and every game end as "no answer").
bool check_scratch_folder(const std::string& folder, std::string* error);

}  // namespace Kelno::Match
