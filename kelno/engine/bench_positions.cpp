#include "kelno/engine/bench_positions.h"

#include <fstream>

namespace kelno {

namespace {

// Digits only, not all zeros, and small enough for every limit field (signed 32-bit).
bool positive_decimal(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value > 0 && value <= INT32_MAX;
}

}  // namespace

std::vector<std::string> bench_command_list(const std::string& current_fen, std::istream& arguments,
                                            std::string* error) {
    const char* defaults[5] = {"16", "1", "13", "default", "depth"};
    std::string words[5];
    for (int i = 0; i < 5; ++i)
        if (!(arguments >> words[i])) words[i] = defaults[i];
    const std::string& hash = words[0];
    const std::string& threads = words[1];
    const std::string& limit = words[2];
    const std::string& source = words[3];
    const std::string& limit_type = words[4];

    // A search line without a limit it can reach would never end, and the loop reads nothing
    // while a bench runs: only the known limit kinds, with a positive decimal limit, run.
    if (limit_type != "eval") {
        // (A mate limit ends a search only when a mate is found.)
        const bool known = limit_type == "depth" || limit_type == "nodes" || limit_type == "movetime" ||
                           limit_type == "perft";
        if (!known) {
            if (error != nullptr) *error = "bench limit type " + limit_type + " refused: not a search limit";
            return {};
        }
        if (!positive_decimal(limit)) {
            if (error != nullptr) *error = "bench limit " + limit + " refused: not a positive number";
            return {};
        }
    }
    const std::string search_line = limit_type == "eval" ? "eval" : "go " + limit_type + " " + limit;

    std::vector<std::string> entries;
    if (source == "default") {
        entries = bench_default_positions;
    } else if (source == "current") {
        entries.push_back(current_fen);
    } else {
        std::ifstream file(source);
        // A mistyped file name is answered, not the end of the engine.
        if (!file.is_open()) {
            if (error != nullptr) *error = "Unable to open file " + source;
            return {};
        }
        for (std::string line; std::getline(file, line);)
            if (!line.empty()) entries.push_back(line);
    }

    std::vector<std::string> list = {"setoption name Threads value " + threads,
                                     "setoption name Hash value " + hash, "ucinewgame"};
    for (const std::string& entry : entries) {
        if (entry.find("setoption") != std::string::npos) {
            list.push_back(entry);
        } else {
            list.push_back("position fen " + entry);
            list.push_back(search_line);
        }
    }
    return list;
}

}  // namespace kelno
