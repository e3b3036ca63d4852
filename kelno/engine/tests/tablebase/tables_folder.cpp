/*
 * Solves small endings once, encodes them as WDL and DTZ table files in a folder and points the
 * registry at it. A test calls fresh_folder, then write_solved_tables, then scan, which must come
 * last to find the files. The solved sets and the encoded bytes live in function statics, each
 * behind its own mutex, so later calls reuse them.
 */
#include "kelno/engine/tests/tablebase/tables_folder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "kelno/engine/tablebase_registry.h"
#include "platform/tests/scratch_file.h"

namespace tbtest {

Solver& solved(const std::string& code) {
    static Solver solver;
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    static std::vector<std::string> done;
    auto have = [&](const std::string& c) { return std::find(done.begin(), done.end(), c) != done.end(); };
    auto solve = [&](const std::string& c) {
        if (!have(c)) {
            solver.solve(c);
            done.push_back(c);
        }
    };
    // A promotion leaves one of these four endings, so their results must exist before the pawn
    // ending is solved.
    if (code.find('P') != std::string::npos)
        for (const char* c : {"KQvK", "KRvK", "KBvK", "KNvK"}) solve(c);
    // A capture leaves KRvK when the bishop falls and KBvK when the rook does, so both are solved
    // first.
    if (code == "KRvKB") {
        solve("KRvK");
        solve("KBvK");
    }
    if (code == "KQvKR") {
        solve("KQvK");
        solve("KRvK");
    }
    solve(code);
    return solver;
}

void for_each_solved_position(const SolvedSet& set,
                              const std::function<void(const EncodedPosition&)>& visit) {
    EncodedPosition p;
    p.count = set.count;
    for (int i = 0; i < set.count; ++i) p.pieces[i] = set.pieces[std::size_t(i)];
    for (std::size_t node = 0; node < set.node_count(); ++node) {
        const std::int16_t v = set.values[node];
        if (v == illegal_position) continue;
        p.side_to_move = set.decode(node, p.squares);
        // Values are from the side to move's view: -12 gives wdl -2 and dtz -12, and 0 is a draw.
        p.wdl = v > 0 ? 2 : v < 0 ? -2 : 0;
        p.dtz = v;
        // The same p is refilled for the next node, so a visitor must copy what it keeps.
        visit(p);
    }
}

std::string fresh_folder(const std::string& name) {
    const std::string folder = scratch::path(name);
    scratch::remove(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void write_solved_tables(const std::string& folder, const std::vector<std::string>& codes) {
    // Each file is encoded once per test binary and written again from the copy.
    static std::map<std::string, std::vector<std::uint8_t>> encoded;
    static std::mutex lock;
    for (const std::string& code : codes) {
        for (auto kind : {kelno::Tablebases::TableKind::WDL, kelno::Tablebases::TableKind::DTZ}) {
            const std::string name = code + (kind == kelno::Tablebases::TableKind::WDL ? ".rtbw" : ".rtbz");
            std::vector<std::uint8_t> bytes;
            {
                std::lock_guard<std::mutex> hold(lock);
                // The lookup inserts an empty entry for a new name, so empty bytes mean not yet
                // encoded. The lock is not held while solving and encoding: two threads may both
                // encode a file, and the later copy replaces the earlier.
                bytes = encoded[name];
            }
            if (bytes.empty()) {
                const SolvedSet& set = solved(code).set(code);
                TableLayout layout = default_layout(code, kind);
                // The DTZ side alternates over the files, so that both sides are stored somewhere.
                for (std::size_t f = 0; f < layout.dtz_side.size(); ++f) layout.dtz_side[f] = int(f & 1);
                if (kind == kelno::Tablebases::TableKind::DTZ) layout.value_map = true;
                bytes = encode_table(layout, [&](const std::function<void(const EncodedPosition&)>& visit) {
                    for_each_solved_position(set, visit);
                });
                std::lock_guard<std::mutex> hold(lock);
                encoded[name] = bytes;
            }
            write_file(folder + "/" + name, bytes);
        }
    }
}

void scan(const std::string& folder) { kelno::Tablebases::tablebase_scan_paths(folder); }

}  // namespace tbtest
