// Training a FloatNetwork on training data files: mean squared error between the sigmoid of
// the network's value and a blend of the sigmoid of the search score with the game result,
// minimised by Adam over shuffled mini-batches on several threads. A checkpoint holds the
// parameters and the optimiser's moments, so a run continues where another stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/nettrain/float_network.h"
#include "tools/nettrain/training_data.h"

namespace Kelno::Training {

struct TrainingSet {
    std::vector<TrainingPosition> positions;
    std::vector<std::int8_t> results;      // for the side to move: 1 win, 0 draw, -1 loss
    std::vector<std::size_t> game_begins;  // index of each game's first position, in file order
};

// The order of a training run: the positions of the last `games` games read (whole games,
// none of them trained on) come first, as the validation set, then every other position in
// a shuffled order. Returns the number of validation positions.
std::size_t held_out_game_order(const TrainingSet& set, std::size_t games, std::uint64_t seed,
                                std::vector<std::uint32_t>* order);

// Reads every file into the set; fails with the file name and offset of a damaged file. With
// `keep`, only the positions it accepts are taken, and a game none of whose positions is
// taken is left out of `game_begins` (without it, every game is there, empty ones too).
using PositionFilter = std::function<bool(const TrainingPosition&)>;
bool load_training_set(const std::vector<std::string>& paths, TrainingSet* set, std::string* error,
                       const PositionFilter& keep = nullptr);

struct TrainingSettings {
    float learning_rate = 1e-3f;
    float final_learning_rate = 1e-4f;  // reached after total_passes, decaying geometrically
    float score_weight = 0.75f;         // the rest of the target is the game result
    float scale = 1400.0f;              // internal units per unit of the sigmoid's argument
    float threat_rate = 1.0f;           // the threat factors' share of the learning rate
    std::size_t batch = 16384;
    int threads = 1;
    std::uint64_t seed = 1;
    std::uint64_t total_passes = 0;  // for the learning-rate decay; 0: no decay
};

class Trainer {
  public:
    Trainer(FloatNetwork& network, const TrainingSettings& settings);

    // One optimiser step over the positions set.positions[order[begin..end)]; returns the
    // batch's mean loss.
    double step(const TrainingSet& set, const std::vector<std::uint32_t>& order, std::size_t begin,
                std::size_t end);
    // The mean loss over the listed positions, without changing anything.
    double loss(const TrainingSet& set, const std::vector<std::uint32_t>& order, std::size_t begin,
                std::size_t end) const;

    std::uint64_t steps() const { return steps_; }
    std::uint64_t passes() const { return passes_; }

    bool save_checkpoint(const std::string& path, std::string* error) const;
    bool load_checkpoint(const std::string& path, std::string* error);

  private:
    double target(const TrainingSet& set, std::uint32_t i) const;
    // Evaluates the listed positions on all threads, handing each one's features, scratch,
    // prediction and target to `each` on its thread; returns the mean loss.
    template <typename Each>
    double evaluate_positions(const TrainingSet& set, const std::vector<std::uint32_t>& order,
                              std::size_t begin, std::size_t end, Each each) const;

    FloatNetwork& network_;
    TrainingSettings settings_;
    std::vector<float> rate_factor_, m_, v_;
    std::vector<std::vector<float>> gradients_;  // one per thread
    std::uint64_t steps_ = 0, passes_ = 0;
};

}  // namespace Kelno::Training
