// Probe speed of the tablebase code on one thread: the generated KQvK, KRvK and KPvK
// tables (solved and written first, which is timed too) probed at random positions.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <memory>
#include <random>
#include <vector>

#include "kelno/engine/tablebase_probe.h"
#include "kelno/engine/tests/tablebase/tables_folder.h"
#include "kelno/search/bitboard.h"
#include "kelno/search/position_keys.h"
#include "platform/tests/scratch_file.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    using namespace kelno;
    using namespace kelno::Tablebases;
    bitboard_tables_init();
    position_keys_init();

    const std::vector<std::string> sets = {"KQvK", "KRvK", "KPvK"};
    const auto start = std::chrono::steady_clock::now();
    const std::string folder = tbtest::fresh_folder("tb_bench");
    // The pawn ending's promotions need the minor-piece endings too.
    tbtest::write_solved_tables(folder, {"KQvK", "KRvK", "KBvK", "KNvK", "KPvK"});
    std::printf("tablebase solve and write KQvK KRvK KBvK KNvK KPvK: %.2f s\n", seconds_since(start));
    std::fflush(stdout);
    {
        // The scan's report line is not one of the figures.
        std::ostringstream report;
        std::streambuf* const console = std::cout.rdbuf(report.rdbuf());
        tbtest::scan(folder);
        std::cout.rdbuf(console);
    }

    // Random legal positions of the three sets, each with its own position object.
    struct Probe {
        StateInfo state;
        Position pos;
    };
    constexpr int count = 3000;
    std::vector<std::unique_ptr<Probe>> probes;
    std::mt19937_64 rng(2024);
    while (probes.size() < count) {
        const tbtest::SolvedSet& set = tbtest::solved(sets[probes.size() % 3]).set(sets[probes.size() % 3]);
        const std::size_t node = rng() % set.node_count();
        if (set.values[node] == tbtest::illegal_position) continue;
        Square sq[7];
        const int stm = set.decode(node, sq);
        tbtest::PlacedPosition placed;
        const Position& p = placed.set(set.count, set.pieces.data(), sq, stm);
        auto probe = std::make_unique<Probe>();
        probe->pos.set_from_fen(p.to_fen(), false, &probe->state);
        probes.push_back(std::move(probe));
    }
    // Maps every table before timing.
    for (auto& p : probes) {
        ProbeStatus s;
        tablebase_dtz_lookup(p->pos, &s);
    }

    auto rate = [&](bool dtz) {
        long long done = 0, failed = 0;
        int checksum = 0;
        const auto t0 = std::chrono::steady_clock::now();
        while (seconds_since(t0) < 1.5) {
            for (auto& p : probes) {
                ProbeStatus s;
                checksum += dtz ? tablebase_dtz_lookup(p->pos, &s) : tablebase_wdl_lookup(p->pos, &s);
                failed += s == PROBE_FAIL;
            }
            done += count;
        }
        if (failed) std::printf("tablebase probes failed: %lld (checksum %d)\n", failed, checksum);
        return double(done) / seconds_since(t0);
    };
    const double wdl = rate(false);
    const double dtz = rate(true);
    std::printf("tablebase WDL probes: %.0f probes/s\n", wdl);
    std::printf("tablebase DTZ probes: %.0f probes/s\n", dtz);
    std::ostringstream report;
    std::streambuf* const console = std::cout.rdbuf(report.rdbuf());
    tbtest::scan("");
    std::cout.rdbuf(console);
    scratch::remove(folder);
    return 0;
}
