// kelno_nettrain: trains one of the judge's networks on training data files and writes its
// quantised section into a compact model file (the other network's section is kept).
//
// Usage: kelno_nettrain --check FILE
//        kelno_nettrain --data FILE [--data FILE ...] --width 1024|128 --checkpoint FILE
//                       --model FILE [--resume] [--epochs X] [--batch N] [--threads N]
//                       [--lr X] [--final-lr X] [--score-weight X] [--scale X] [--seed N]
//                       [--validation N | --validation-games N] [--description TEXT]
//                       [--report SECONDS] [--init-model FILE] [--threats]
//                       [--threat-lr X] [--min-material-difference N]
//
// --threats (big network only) trains the factors of the threat features too, starting at
// zero; a model whose big section has threat factors, given to --init-model, trains them
// whether or not --threats is given. --threat-lr scales their learning rate (default 1).
// --init-model starts from that model file's section of the width (a committed generation)
// instead of the material model; --resume continues a checkpoint, whose optimiser state and
// passes the model file does not hold.
// The validation set is either N positions drawn from every file (--validation; they come
// from games whose other positions train, so its loss flatters over-fitting) or the last N
// games read, none of whose positions train (--validation-games).
// --min-material-difference N trains only on positions whose material (pawns 208) differs by
// more than N between the sides: with 962 those the judge gives to its small network. Held-out
// games are then counted among the games that keep a position.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tools/netgen/model_file.h"
#include "tools/netgen/network_expansion.h"
#include "tools/nettrain/position_features.h"
#include "tools/nettrain/trainer.h"

namespace {

using namespace Kelno;

int usage() {
    std::fprintf(stderr,
                 "usage: kelno_nettrain --data FILE [--data FILE ...] --width 1024|128 --checkpoint FILE\n"
                 "                      --model FILE [--resume] [--epochs X] [--batch N] [--threads N]\n"
                 "                      [--lr X] [--final-lr X] [--score-weight X] [--scale X] [--seed N]\n"
                 "                      [--validation N | --validation-games N] [--description TEXT]\n"
                 "                      [--report SECONDS] [--init-model FILE] [--threats] [--threat-lr X]\n"
                 "                      [--min-material-difference N]\n");
    return 2;
}

bool write_section(const std::string& path, const NetGen::ModelSection& section,
                   const std::string& description, std::string* error) {
    NetGen::CompactModel model;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        if (!NetGen::read_model(path, &model, error)) return false;
    }
    model.sections.erase(
        std::remove_if(model.sections.begin(), model.sections.end(),
                       [&](const NetGen::ModelSection& s) { return s.width == section.width; }),
        model.sections.end());
    model.sections.push_back(section);
    std::sort(model.sections.begin(), model.sections.end(),
              [](const NetGen::ModelSection& a, const NetGen::ModelSection& b) { return a.width > b.width; });
    if (!description.empty()) model.description = description.substr(0, 160);
    if (section.has_threats()) {
        const NetGen::ThreatExpansion e = NetGen::threat_expansion(section);
        std::fprintf(stderr, "training: %llu of %llu threat weights (%.4f%%) clip to 8 bits when expanded\n",
                     static_cast<unsigned long long>(e.clipped), static_cast<unsigned long long>(e.weights),
                     e.weights ? 100.0 * static_cast<double>(e.clipped) / static_cast<double>(e.weights) : 0.0);
    }
    return NetGen::write_model(path, model, error);
}

}  // namespace

// --check FILE: reports what a data file holds, or where it is damaged.
int check_file(const std::string& path) {
    const Training::ScanResult r = Training::read_training_file(path, nullptr);
    if (!r.ok) {
        std::fprintf(stderr, "kelno_nettrain: %s\n", r.error.c_str());
        return 1;
    }
    std::printf("%s: %llu games, %llu positions, %llu bytes\n", path.c_str(),
                static_cast<unsigned long long>(r.games), static_cast<unsigned long long>(r.positions),
                static_cast<unsigned long long>(r.end_offset));
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--check") return check_file(argv[2]);
    std::vector<std::string> data;
    std::string checkpoint, model_path, description, init_model;
    unsigned width = 0;
    bool resume = false, threats = false;
    double epochs = 1;
    unsigned long long validation = 20000, validation_games = 0, seed = 1, report = 30;
    long min_material_difference = -1;  // none: every position
    Training::TrainingSettings s;
    s.threads = 6;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has = i + 1 < argc;
        if (a == "--data" && has)
            data.push_back(argv[++i]);
        else if (a == "--checkpoint" && has)
            checkpoint = argv[++i];
        else if (a == "--model" && has)
            model_path = argv[++i];
        else if (a == "--description" && has)
            description = argv[++i];
        else if (a == "--width" && has)
            width = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--resume")
            resume = true;
        else if (a == "--threats")
            threats = true;
        else if (a == "--threat-lr" && has)
            s.threat_rate = std::strtof(argv[++i], nullptr);
        else if (a == "--epochs" && has)
            epochs = std::strtod(argv[++i], nullptr);
        else if (a == "--batch" && has)
            s.batch = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--threads" && has)
            s.threads = std::atoi(argv[++i]);
        else if (a == "--lr" && has)
            s.learning_rate = std::strtof(argv[++i], nullptr);
        else if (a == "--final-lr" && has)
            s.final_learning_rate = std::strtof(argv[++i], nullptr);
        else if (a == "--score-weight" && has)
            s.score_weight = std::strtof(argv[++i], nullptr);
        else if (a == "--scale" && has)
            s.scale = std::strtof(argv[++i], nullptr);
        else if (a == "--seed" && has)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--validation" && has)
            validation = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--validation-games" && has)
            validation_games = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--init-model" && has)
            init_model = argv[++i];
        else if (a == "--min-material-difference" && has)
            min_material_difference = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--report" && has)
            report = std::strtoull(argv[++i], nullptr, 10);
        else
            return usage();
    }
    if (data.empty() || checkpoint.empty() || model_path.empty() || (width != 1024 && width != 128) ||
        s.batch == 0 || s.threads < 1 || s.threads > 256 || epochs < 0 || s.scale <= 0 ||
        (threats && width != 1024) || !(s.threat_rate >= 0))
        return usage();

    std::string error;
    Training::TrainingSet set;
    Training::PositionFilter keep;
    if (min_material_difference >= 0)
        keep = [min_material_difference](const Training::TrainingPosition& p) {
            return std::abs(Training::material_balance(p)) > min_material_difference;
        };
    if (!Training::load_training_set(data, &set, &error, keep)) {
        std::fprintf(stderr, "kelno_nettrain: %s\n", error.c_str());
        return 1;
    }
    const std::size_t n = set.positions.size();
    std::vector<std::uint32_t> order(n);
    if (validation_games > 0) {
        validation = Training::held_out_game_order(set, validation_games, seed, &order);
    } else if (n > validation) {
        std::iota(order.begin(), order.end(), 0u);
        std::mt19937_64 random(seed);
        std::shuffle(order.begin(), order.end(), random);
    }
    if (n <= validation + s.batch) {
        std::fprintf(
            stderr,
            "kelno_nettrain: %zu positions are too few for a validation set of %llu and a batch of %zu\n", n,
            validation, s.batch);
        return 1;
    }
    const std::size_t train_begin = validation;
    const std::size_t train_size = n - validation;
    s.seed = seed;
    // Steps of one batch each; an epoch is every whole batch of the training part once. The
    // run is counted in position-passes, not steps, so that a checkpoint continued with
    // another batch size keeps its place in the epochs and in the learning-rate decay.
    const std::uint64_t per_epoch = train_size / s.batch;
    const std::uint64_t epoch_passes = per_epoch * s.batch;
    const std::uint64_t total_steps =
        static_cast<std::uint64_t>(epochs * static_cast<double>(per_epoch) + 0.5);
    s.total_passes = total_steps * s.batch;

    NetGen::CompactModel start;
    if (!init_model.empty()) {
        if (!NetGen::read_model(init_model, &start, &error)) {
            std::fprintf(stderr, "kelno_nettrain: %s\n", error.c_str());
            return 1;
        }
        const NetGen::ModelSection* section = start.section(width);
        threats = threats || (section != nullptr && section->has_threats());
    }
    Training::FloatNetwork network(width, threats);
    network.initialise(seed, NetGen::material_psqt());
    if (!init_model.empty()) {
        const NetGen::ModelSection* section = start.section(width);
        if (section == nullptr || !network.load_section(*section)) {
            std::fprintf(stderr, "kelno_nettrain: %s has no network of width %u\n", init_model.c_str(), width);
            return 1;
        }
    }
    Training::Trainer trainer(network, s);
    if (resume && !trainer.load_checkpoint(checkpoint, &error)) {
        std::fprintf(stderr, "kelno_nettrain: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "training: %zu positions (%zu for training, %llu for validation), width %u%s, %d threads\n", n,
                 train_size, validation, width, threats ? " with threat features" : "", s.threads);
    std::fprintf(stderr, "training: validation loss %.6f at %llu passes\n",
                 trainer.loss(set, order, 0, validation), static_cast<unsigned long long>(trainer.passes()));

    const auto t0 = std::chrono::steady_clock::now();
    auto last = t0;
    const std::uint64_t start_passes = trainer.passes();
    double running = 0;
    int running_count = 0;
    while (trainer.passes() < s.total_passes) {
        // Each epoch takes the training part in a new order, fixed by the seed and the epoch,
        // so a run continued from a checkpoint sees the batches it would have seen.
        const std::uint64_t epoch = trainer.passes() / epoch_passes;
        std::mt19937_64 epoch_random(seed * 1000003ull + epoch);
        std::shuffle(order.begin() + static_cast<std::ptrdiff_t>(train_begin), order.end(), epoch_random);
        for (std::uint64_t k = trainer.passes() % epoch_passes / s.batch;
             k < per_epoch && trainer.passes() < s.total_passes; ++k) {
            const std::size_t at = train_begin + k * s.batch;
            running += trainer.step(set, order, at, at + s.batch);
            ++running_count;
            const auto now = std::chrono::steady_clock::now();
            if (now - last >= std::chrono::seconds(report)) {
                last = now;
                const double elapsed = std::chrono::duration<double>(now - t0).count();
                const double rate = static_cast<double>(trainer.passes() - start_passes) / elapsed;
                std::fprintf(
                    stderr,
                    "training: epoch %.2f, %llu position-passes, %.0f positions/s (%.0f M per hour), "
                    "loss %.6f, time left %.0f s\n",
                    static_cast<double>(trainer.passes()) / static_cast<double>(epoch_passes),
                    static_cast<unsigned long long>(trainer.passes()), rate, rate * 3600 / 1e6,
                    running / running_count, static_cast<double>(s.total_passes - trainer.passes()) / rate);
                running = 0;
                running_count = 0;
            }
        }
        std::fprintf(stderr, "training: validation loss %.6f at %llu passes\n",
                     trainer.loss(set, order, 0, validation),
                     static_cast<unsigned long long>(trainer.passes()));
        if (!trainer.save_checkpoint(checkpoint, &error) ||
            !write_section(model_path, network.quantise(), description, &error)) {
            std::fprintf(stderr, "kelno_nettrain: %s\n", error.c_str());
            return 1;
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (elapsed > 0)
        std::fprintf(stderr, "training: %.0f positions/s over the run (%.0f M position-passes per hour)\n",
                     static_cast<double>(trainer.passes() - start_passes) / elapsed,
                     static_cast<double>(trainer.passes() - start_passes) / elapsed * 3600 / 1e6);
    if (!trainer.save_checkpoint(checkpoint, &error) ||
        !write_section(model_path, network.quantise(), description, &error)) {
        std::fprintf(stderr, "kelno_nettrain: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
