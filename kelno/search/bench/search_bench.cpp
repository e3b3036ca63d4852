// Search speed: nodes per second of a fixed-depth search over a fixed set of positions
// with one thread, and how the speed scales with 2, 4 and 8 threads.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kelno/search/bench/search_session.h"

namespace {

const char* const bench_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/8 b - - 3 54",
};

struct Run {
    std::uint64_t nodes;
    double seconds;
};

// Sums nodes and seconds over all the positions. Each call builds its own session, so runs with
// different thread counts share no transposition table.
Run run_positions(int threads, int depth) {
    kelno::SearchSession session(threads, 64);
    Run run{0, 0};
    for (const char* fen : bench_positions) {
        // Clears the table and resets the workers before the clock starts, so no position profits
        // from entries left by the previous one.
        session.new_game();
        session.set_position(fen);
        kelno::LimitsType limits;
        limits.depth = depth;
        const auto start = std::chrono::steady_clock::now();
        // Blocks until the main search thread is idle, so the interval covers the whole search and
        // the node total is read afterwards.
        session.go(limits);
        run.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.nodes += session.pool.total_nodes();
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int depth = argc > 1 ? std::atoi(argv[1]) : 13;
    kelno::bitboard_tables_init();
    kelno::position_keys_init();

    // The result is dropped; the depth is capped at 6 to keep this pass short.
    run_positions(1, depth > 6 ? 6 : depth);  // warm-up: page in the code and the tables
    const Run one = run_positions(1, depth);
    // Dividing the sums weights each position by its time, unlike a mean of per-position speeds.
    const double nps_one = double(one.nodes) / one.seconds;
    std::printf("kelno search depth %d nodes, 1 thread: %llu nodes\n", depth,
                static_cast<unsigned long long>(one.nodes));
    std::printf("kelno search depth %d speed, 1 thread: %.0f nodes/s\n", depth, nps_one);
    for (int threads : {2, 4, 8}) {
        const Run run = run_positions(threads, depth);
        // Compares node rates, not time to reach the depth: 3,000,000 nodes/s against 1,000,000
        // with one thread prints 3.00.
        std::printf("kelno search depth %d speed ratio, %d threads: %.2f x\n", depth, threads,
                    double(run.nodes) / run.seconds / nps_one);
    }
    return 0;
}
