// Perft speed: leaf nodes per second from the start position at depth 6, one thread.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "kelno/search/bitboard.h"
#include "kelno/search/perft.h"
#include "kelno/search/position.h"
#include "kelno/search/position_keys.h"

int main(int argc, char** argv) {
    using namespace kelno;
    // Text that is not a number makes atoi return 0, so the depth is then 0.
    const int depth = argc > 1 ? std::atoi(argv[1]) : 6;
    bitboard_tables_init();
    position_keys_init();

    // The position is handed a pointer to this record, so it is declared first and outlives pos.
    StateInfo root;
    Position pos;
    pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, &root);
    const auto start = std::chrono::steady_clock::now();
    // The callback does nothing, which keeps printing out of the timed interval.
    const std::uint64_t nodes = perft_root(pos, depth, [](std::string_view, std::uint64_t) {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("kelno perft startpos depth %d nodes: %llu nodes\n", depth,
                static_cast<unsigned long long>(nodes));
    // For example, 120,000,000 nodes in 0.5 s print as 240.0.
    std::printf("kelno perft startpos depth %d: %.1f M nodes/s\n", depth, nodes / seconds / 1e6);
    return 0;
}
