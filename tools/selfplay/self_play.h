// Self-play data generation: kelno plays itself from varied openings at a fixed node count
// per move, on several threads, and the positions it judged go into a training data file
// with the search score and the game's result. A run continues a file it finds, so an
// interrupted generation resumes where it stopped; with a given seed the file's content does
// not depend on the number of threads.
#pragma once

#include <cstdint>
#include <string>

#include "kelno/search/position.h"
#include "tools/nettrain/training_data.h"

namespace Kelno::SelfPlay {

struct SelfPlaySettings {
    std::string output;  // the training data file, continued when present
    std::uint64_t seed = 1;
    int threads = 1;
    std::uint64_t nodes = 5000;          // per move
    std::uint64_t target_positions = 0;  // stop once the file holds this many (0: no bound)
    std::uint64_t max_games = 0;         // stop after this many games in the file (0: no bound)
    int random_plies_min = 8;
    int random_plies_max = 12;
    int opening_bound = 400;  // an opening is kept when |search score| stays within this
    std::string big_network;  // network files to play with; empty: the built-in ones
    std::string small_network;
    int progress_seconds = 10;  // 0: no progress lines
};

// A position as the training data file holds it, with the score for the side to move.
Training::TrainingPosition pack_position(const kelno::Position& pos, int score);

// Runs the generation; false with a message (naming the file and offset for a damaged file).
bool run_self_play(const SelfPlaySettings& settings, std::string* error);

}  // namespace Kelno::SelfPlay
