#include "kelno/engine/bench_positions.h"

#include <cstdio>

#include "platform/files.h"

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

// Reads the lines of a position file; false, with the text in *error, when one is longer
// than bench_line_limit (the rest of the file is not read: its lines could be endless).
bool read_position_lines(std::FILE* file, const std::string& name, std::vector<std::string>& entries,
                         std::string* error) {
    std::string line;
    std::size_t number = 1;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c != '\n') {
            if (line.size() == bench_line_limit) {
                if (error != nullptr)
                    *error = "bench file " + name + " refused: line " + std::to_string(number) +
                             " is longer than " + std::to_string(bench_line_limit) + " bytes";
                return false;
            }
            line += char(c);
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a file written on Windows
        if (!line.empty()) entries.push_back(line);
        line.clear();
        ++number;
    }
    if (!line.empty()) entries.push_back(line);
    return true;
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

    // A search line without a limit it can reach would never end, and only "quit" ends a
    // bench: only the known limit kinds, with a positive decimal limit, run.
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
        // A mistyped file name is answered, not the end of the engine; what is not a regular
        // file (a FIFO would be waited on for ever, a device read without end) is not read.
        platform::RegularFileProblem problem = platform::regular_file_ok;
        std::FILE* file = platform::open_regular_file(source.c_str(), "rb", &problem);
        if (file == nullptr) {
            if (error != nullptr)
                *error = "Unable to open file " + source +
                         (problem == platform::regular_file_not_regular ? ": it is not a regular file" : "");
            return {};
        }
        const bool read = read_position_lines(file, source, entries, error);
        std::fclose(file);
        if (!read) return {};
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
