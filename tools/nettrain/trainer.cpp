/*
 * Turns recorded games into training samples and fits a FloatNetwork to them with mini-batch Adam.
 * Loading flattens the games into parallel arrays, an index order puts the held-out games first,
 * and step and loss then work on ranges of that order. Both go through evaluate_positions, which
 * shares the positions out among threads; step also collects gradients per thread and afterwards
 * updates the weights. The moments and the step and pass counts belong to the Trainer and are
 * saved with the weights, so a resumed run keeps its place in the learning-rate decay.
 */
#include "tools/nettrain/trainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

namespace Kelno::Training {

namespace {

constexpr char kCheckpointMarker[8] = {'K', 'E', 'L', 'N', 'O', 'C', 'K', 'P'};
constexpr std::uint32_t kCheckpointVersion = 1;

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Runs body(t) on `threads` threads, t = 0..threads-1, and waits for all.
template <typename Body>
void parallel(int threads, Body body) {
    if (threads == 1) {
        body(0);
        return;
    }
    std::vector<std::thread> pool;
    // The calling thread does share 0 itself, so only threads - 1 are started. Variables that body
    // captures by reference are shared by all threads and stay alive because of the joins.
    for (int t = 1; t < threads; ++t) pool.emplace_back(body, t);
    body(0);
    for (std::thread& th : pool) th.join();
}

}  // namespace

bool load_training_set(const std::vector<std::string>& paths, TrainingSet* set, std::string* error,
                       const PositionFilter& keep) {
    for (const std::string& path : paths) {
        const ScanResult r = read_training_file(path, [&](const TrainingGame& g) {
            const std::size_t begin = set->positions.size();
            // Without a filter a game is entered before its positions, so an empty game has the
            // same begin as the next one: sizes 0, 5, 10 give 0, 0, 5.
            if (!keep) set->game_begins.push_back(begin);
            for (const TrainingPosition& p : g.positions) {
                if (keep && !keep(p)) continue;
                // With a filter the game is entered at its first accepted position: the set's size
                // still equals begin only until that position is added.
                if (keep && set->positions.size() == begin) set->game_begins.push_back(begin);
                set->positions.push_back(p);
                // The game's result is seen from side 0, so it changes sign when side 1 is to
                // move: 1 is stored as -1.
                set->results.push_back(static_cast<std::int8_t>(p.side_to_move == 0 ? g.result : -g.result));
            }
        });
        // Games read before the fault are already in the set, so after false it holds only part of
        // the data.
        if (!r.ok) {
            *error = r.error;
            return false;
        }
    }
    return true;
}

std::size_t held_out_game_order(const TrainingSet& set, std::size_t games, std::uint64_t seed,
                                std::vector<std::uint32_t>* order) {
    const std::size_t n = set.positions.size();
    const std::size_t g = std::min(games, set.game_begins.size());
    // The begin of the g-th game from the end. With begins 0, 0, 5, 15, 15, 20 and 30 positions, g
    // = 2 gives 15, which holds out 15 positions; g = 0 gives n and holds out none.
    const std::size_t first = g == 0 ? n : set.game_begins[set.game_begins.size() - g];
    order->clear();
    order->reserve(n);
    for (std::size_t i = first; i < n; ++i) order->push_back(static_cast<std::uint32_t>(i));
    for (std::size_t i = 0; i < first; ++i) order->push_back(static_cast<std::uint32_t>(i));
    std::mt19937_64 random(seed);
    // Only the part behind the validation positions is shuffled, so those stay in front, in file
    // order.
    std::shuffle(order->begin() + static_cast<std::ptrdiff_t>(n - first), order->end(), random);
    return n - first;
}

Trainer::Trainer(FloatNetwork& network, const TrainingSettings& settings)
    : network_(network), settings_(settings), rate_factor_(network.learning_rate_factors(settings.threat_rate)) {
    m_.assign(network.size(), 0.0f);
    v_.assign(network.size(), 0.0f);
    // At least one buffer exists even for a thread setting of 0 or less; the number of buffers is
    // the thread count used from here on.
    gradients_.assign(static_cast<std::size_t>(std::max(1, settings.threads)),
                      std::vector<float>(network.size(), 0.0f));
}

double Trainer::target(const TrainingSet& set, std::uint32_t i) const {
    const double score = sigmoid(set.positions[i].score / settings_.scale);
    // Maps -1, 0, 1 to 0, 0.5, 1, the range of the sigmoid. A won game with score 0 and
    // score_weight 0.75 gives 0.75 * 0.5 + 0.25 * 1 = 0.625.
    const double result = (set.results[i] + 1) / 2.0;
    return settings_.score_weight * score + (1.0 - settings_.score_weight) * result;
}

double Trainer::step(const TrainingSet& set, const std::vector<std::uint32_t>& order, std::size_t begin,
                     std::size_t end) {
    const int threads = static_cast<int>(gradients_.size());
    const std::size_t n = end - begin;
    const double mean_loss = evaluate_positions(
        set, order, begin, end,
        [&](int t, const PositionFeatures& f, FloatNetwork::Scratch& scratch, double p, double y) {
            // The derivative of (p - y)^2 by the network's value, through the sigmoid and the
            // scale. Dividing by n here lets the threads' gradients simply be added up later.
            const double dvalue = 2.0 * (p - y) * p * (1.0 - p) / settings_.scale / static_cast<double>(n);
            network_.backward(f, scratch, static_cast<float>(dvalue),
                              gradients_[static_cast<std::size_t>(t)].data());
        });
    // Counted before the bias corrections below, which would be zero, and divided by, at step 0.
    ++steps_;
    passes_ += n;
    // Learning rate: geometric decay from the first to the final rate over the planned passes.
    double rate = settings_.learning_rate;
    if (settings_.total_passes > 0) {
        // The fraction stops at 1, so the final rate holds after the planned passes. Going from
        // 1e-3 to 1e-4, half the passes give about 3.2e-4.
        const double done =
            std::min(1.0, static_cast<double>(passes_) / static_cast<double>(settings_.total_passes));
        rate =
            settings_.learning_rate * std::pow(settings_.final_learning_rate / settings_.learning_rate, done);
    }
    const double beta1 = 0.9, beta2 = 0.999, eps = 1e-8;
    // The moments start at zero and are too small at first. At step 1, c1 is 0.1 and m is 0.1 * g,
    // so the quotient is g again.
    const double c1 = 1.0 - std::pow(beta1, static_cast<double>(steps_));
    const double c2 = 1.0 - std::pow(beta2, static_cast<double>(steps_));
    float* w = network_.data();
    const std::size_t size = network_.size();
    parallel(threads, [&](int t) {
        // Each thread owns one contiguous slice of the parameters, so no two write the same
        // weight. Size 10 on 3 threads gives 0-3, 3-6 and 6-10.
        const std::size_t lo = size * static_cast<std::size_t>(t) / static_cast<std::size_t>(threads);
        const std::size_t hi = size * static_cast<std::size_t>(t + 1) / static_cast<std::size_t>(threads);
        for (std::size_t i = lo; i < hi; ++i) {
            float g = 0;
            for (auto& buffer : gradients_) {
                g += buffer[i];
                // Cleared while being summed, so the next step starts from zero gradients.
                buffer[i] = 0.0f;
            }
            // The weight would not move here, so the work is saved; v_ then keeps its value
            // instead of decaying. A parameter whose m_ is not zero still moves without a
            // gradient.
            if (g == 0.0f && m_[i] == 0.0f) continue;
            m_[i] = static_cast<float>(beta1 * m_[i] + (1 - beta1) * g);
            v_[i] = static_cast<float>(beta2 * v_[i] + (1 - beta2) * g * g);
            const double mh = m_[i] / c1, vh = v_[i] / c2;
            w[i] -= static_cast<float>(rate * rate_factor_[i] * mh / (std::sqrt(vh) + eps));
        }
    });
    network_.clip_weights();
    // Measured in the forward passes, so this is the loss of the weights before the update.
    return mean_loss;
}

double Trainer::loss(const TrainingSet& set, const std::vector<std::uint32_t>& order, std::size_t begin,
                     std::size_t end) const {
    return evaluate_positions(set, order, begin, end,
                              [](int, const PositionFeatures&, FloatNetwork::Scratch&, double, double) {});
}

template <typename Each>
double Trainer::evaluate_positions(const TrainingSet& set, const std::vector<std::uint32_t>& order,
                                   std::size_t begin, std::size_t end, Each each) const {
    const int threads = static_cast<int>(gradients_.size());
    std::vector<double> losses(static_cast<std::size_t>(threads), 0.0);
    std::vector<std::size_t> counted(static_cast<std::size_t>(threads), 0);
    parallel(threads, [&](int t) {
        FloatNetwork::Scratch scratch(network_.width());
        PositionFeatures f;
        // Threads take positions in turn: with begin 100 and 4 threads, thread 1 takes 101, 105,
        // 109 and so on.
        for (std::size_t k = begin + static_cast<std::size_t>(t); k < end;
             k += static_cast<std::size_t>(threads)) {
            const std::uint32_t i = order[k];
            // A position that yields no features is left out of both the loss and the count.
            if (!extract_features(set.positions[i], &f, network_.threats())) continue;
            const double p = sigmoid(network_.forward(f, scratch).value / settings_.scale);
            const double y = target(set, i);
            losses[static_cast<std::size_t>(t)] += (p - y) * (p - y);
            ++counted[static_cast<std::size_t>(t)];
            each(t, f, scratch, p, y);
        }
    });
    double total = 0;
    std::size_t count = 0;
    for (int t = 0; t < threads; ++t) {
        total += losses[static_cast<std::size_t>(t)];
        count += counted[static_cast<std::size_t>(t)];
    }
    return count ? total / static_cast<double>(count) : 0.0;
}

bool Trainer::save_checkpoint(const std::string& path, std::string* error) const {
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        *error = temporary + ": cannot create";
        return false;
    }
    const std::uint32_t head[2] = {kCheckpointVersion, network_.width()};
    const std::uint64_t counts[3] = {steps_, passes_, network_.size()};
    bool ok = std::fwrite(kCheckpointMarker, 1, 8, f) == 8 && std::fwrite(head, sizeof head, 1, f) == 1 &&
              std::fwrite(counts, sizeof counts, 1, f) == 1;
    for (const float* a : {static_cast<const float*>(network_.data()), m_.data(), v_.data()})
        ok = ok && std::fwrite(a, sizeof(float), network_.size(), f) == network_.size();
    // Closing writes out buffered data, so its failure counts too. It stands first in the
    // expression so that the file is closed even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    // The checkpoint takes its real name only once it is written in full, so a failed write leaves
    // an earlier one at that path as it was.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        *error = path + ": cannot write";
        return false;
    }
    return true;
}

bool Trainer::load_checkpoint(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = path + ": cannot open";
        return false;
    }
    char marker[8];
    std::uint32_t head[2];
    std::uint64_t counts[3];
    // Everything in the head must match before any array is read, so a file of another kind or
    // shape changes neither weights nor moments.
    bool ok = std::fread(marker, 1, 8, f) == 8 && std::memcmp(marker, kCheckpointMarker, 8) == 0 &&
              std::fread(head, sizeof head, 1, f) == 1 && std::fread(counts, sizeof counts, 1, f) == 1 &&
              head[0] == kCheckpointVersion && head[1] == network_.width() && counts[2] == network_.size();
    if (!ok) {
        std::fclose(f);
        *error = path + ": not a checkpoint of a network of width " + std::to_string(network_.width()) +
                 (network_.threats() ? " with threat features" : " without threat features");
        return false;
    }
    // The same order as in save_checkpoint: weights, first moments, second moments.
    for (float* a : {network_.data(), m_.data(), v_.data()})
        ok = ok && std::fread(a, sizeof(float), network_.size(), f) == network_.size();
    // One more read must find the end, which refuses files with bytes left over.
    const bool at_end = std::fgetc(f) == EOF;
    std::fclose(f);
    if (!ok || !at_end) {
        *error = path + ": checkpoint cut short or too long";
        return false;
    }
    steps_ = counts[0];
    passes_ = counts[1];
    return true;
}

}  // namespace Kelno::Training
