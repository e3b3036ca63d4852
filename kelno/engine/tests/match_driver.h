// A small UCI match driver: two engine processes play games at a clock with increment;
// the driver keeps the clocks, checks every move on its own board and ends each game by
// the rules (mate, stalemate, threefold repetition, 50 moves, insufficient material).
#pragma once

#include <string>
#include <vector>

namespace kelno::testing {

struct MatchSettings {
    int games = 2;
    long long base_ms = 1000;
    long long increment_ms = 20;
    // What a move may exceed its clock by: by the engine's own count at most this, by the
    // driver's measure at least this (a larger measured round trip widens it). A loaded
    // machine leaves a process unrun for up to about a second, and the engine's own count
    // holds that time too; the clock is still charged the whole count.
    long long grace_ms = 1000;
    // Openings, as move lists from the start position; game i plays opening i mod size.
    std::vector<std::string> openings = {""};
};

enum class GameEnd {
    none,
    checkmate,
    stalemate,
    repetition,
    fifty_moves,
    material,
    illegal_move,
    time_loss,
    no_answer
};

const char* game_end_name(GameEnd end);

struct GameRecord {
    std::vector<std::string> moves;
    GameEnd end = GameEnd::none;
    std::string detail;             // the offending line or move, for the failures
    long long lowest_clock_ms = 0;  // the least time either side had left after a move
};

// Plays the games between two fresh kelno processes (the first one White in even games).
std::vector<GameRecord> play_match(const MatchSettings& settings);

// The rules side alone, for its own test: the end of the game after these moves from the
// start position, or none.
GameEnd adjudicate(const std::vector<std::string>& moves, bool* legal);

}  // namespace kelno::testing
