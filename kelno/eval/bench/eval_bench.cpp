// Evaluation speed: evaluations per second of each network, kept incrementally along game
// lines (as the search does) and rebuilt from scratch for every position, on the built-in
// networks and on random-weight networks of the same shapes (whose layers are not all zero),
// for the scalar kernels and the best vector kernels of this processor.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kelno/eval/accumulators.h"
#include "kelno/eval/builtin_networks.h"
#include "kelno/eval/layer_stack.h"
#include "kelno/eval/network.h"
#include "kelno/eval/simd_kernels.h"
#include "kelno/search/bitboard.h"
#include "kelno/search/movegen.h"
#include "kelno/search/position.h"
#include "kelno/search/position_keys.h"

namespace {

using namespace Kelno::Eval::NNUE;

// The state must never be zero: every shift and xor of zero gives zero, so next() would return 0
// for good. The fixed default seed makes each run play the same game lines.
struct Xorshift {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    std::uint64_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 2685821657736338717ull;
    }
};

// Game lines of random legal moves, each from one of a few start positions.
struct Line {
    const char* fen;
    std::vector<kelno::PackedMove> moves;
};

std::vector<Line> make_lines(int count, int plies) {
    const char* fens[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"};
    // One generator serves all the lines, so two lines from the same start position still draw
    // different moves.
    Xorshift random;
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i) {
        Line line{fens[i % 2], {}};
        // Growing a deque at its end leaves earlier elements where they are. A vector could move
        // them, while the position has been handed the addresses of these states.
        std::deque<kelno::StateInfo> states(1);
        kelno::Position pos;
        pos.set_from_fen(line.fen, false, &states.back());
        for (int p = 0; p < plies; ++p) {
            const kelno::MoveList list(pos);
            // Checkmate or stalemate ends the line early, so a line may hold fewer than `plies`
            // moves. The check also keeps the modulo below from dividing by zero.
            if (list.size() == 0) break;
            const kelno::PackedMove m = *(list.begin() + random.next() % list.size());
            states.emplace_back();
            pos.make_move_unrecorded(m, states.back());
            line.moves.push_back(m);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Threat changes are recorded as the search records them: only when the big network
// (`track_threats`) reads them.
template <std::uint32_t L>
double incremental_rate(const Network<L>& network, const std::vector<Line>& lines, PlyAccumulators& acc,
                        AccumulatorRefreshCache::Part<L>& cache, bool track_threats) {
    std::uint64_t evaluations = 0;
    // Sums the results so that the compiler cannot drop the evaluations as unused; the comparison
    // after the loop makes the sum count.
    std::int64_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    // The clock is read only after a whole pass over the lines, so at least one pass runs and
    // every line weighs equally in the rate.
    do {
        for (const Line& line : lines) {
            std::deque<kelno::StateInfo> states(1);
            kelno::Position pos;
            pos.set_from_fen(line.fen, false, &states.back());
            acc.reset_to_root(track_threats);
            // Computes the root entry, from which the first move's entry can be derived. Its time
            // is measured, but only evaluations after a move are counted.
            sink += network.evaluate(pos, acc, cache).psqt;
            for (kelno::PackedMove m : line.moves) {
                // The order matters: push_ply opens the entry, make_move fills that entry's change
                // records, and evaluate then derives the accumulators from them. Nothing is
                // popped, as a line of 80 moves needs 81 of the 247 entries and the next line
                // resets to the root.
                const auto records = acc.push_ply();
                states.emplace_back();
                pos.make_move(m, states.back(), pos.move_gives_check(m), records.piece_change,
                              records.threat_change);
                sink += network.evaluate(pos, acc, cache).positional;
                ++evaluations;
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 0.5);
    if (sink == 42) std::puts("");
    return static_cast<double>(evaluations) / seconds;
}

// Moves are made without change records and no ply is pushed, so each evaluation finds a single
// uncomputed entry and has no neighbour to derive it from.
template <std::uint32_t L>
double refresh_rate(const Network<L>& network, const std::vector<Line>& lines, PlyAccumulators& acc,
                    AccumulatorRefreshCache::Part<L>& cache) {
    std::uint64_t evaluations = 0;
    std::int64_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    do {
        for (const Line& line : lines) {
            std::deque<kelno::StateInfo> states(1);
            kelno::Position pos;
            pos.set_from_fen(line.fen, false, &states.back());
            for (kelno::PackedMove m : line.moves) {
                states.emplace_back();
                pos.make_move_unrecorded(m, states.back());
                // From scratch: no computed entry and both kings' cache entries back to the biases.
                acc.reset_to_root();
                // Only the entries of the two current king squares are reset, since a view uses no
                // other entry. The cost of this reset is part of the measured time.
                for (int view = 0; view < 2; ++view) {
                    RefreshCacheEntry<L>& e = cache[pos.king_square(kelno::Colour(view))][view];
                    // An entry's accumulation must match the pieces it lists. With an empty board
                    // recorded below, that is the biases alone, and the refresh has to add every
                    // piece on the board.
                    std::memcpy(e.accumulation, network.transformer.biases, sizeof e.accumulation);
                    std::memset(e.psqt_values, 0, sizeof e.psqt_values);
                    std::memset(e.pieces, 0, sizeof e.pieces);
                    e.occupied = 0;
                }
                sink += network.evaluate(pos, acc, cache).positional;
                ++evaluations;
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 0.5);
    if (sink == 42) std::puts("");
    return static_cast<double>(evaluations) / seconds;
}

template <std::uint32_t L>
void fill_random(Network<L>& n, std::uint64_t seed) {
    Xorshift r{seed};
    // Gives values from -span to span inclusive: small(127) takes the remainder by 255 and
    // subtracts 127, so the result fits an int8_t.
    auto small = [&](int span) { return static_cast<int>(r.next() % (2 * span + 1)) - span; };
    // Shifted to the range 0 to 120, so no bias starts out negative.
    for (auto& v : n.transformer.biases) v = static_cast<std::int16_t>(small(60) + 60);
    for (auto& row : n.transformer.weights)
        for (auto& v : row) v = static_cast<std::int16_t>(small(24));
    for (auto& row : n.transformer.psqt_weights)
        for (auto& v : row) v = small(3000);
    if constexpr (Architecture<L>::has_threats) {
        for (auto& row : n.transformer.threat_weights)
            for (auto& v : row) v = static_cast<std::int8_t>(small(16));
        for (auto& row : n.transformer.threat_psqt_weights)
            for (auto& v : row) v = small(2000);
    }
    for (auto& s : n.stacks) {
        for (auto& v : s.affine_1_biases) v = small(2000);
        for (auto& v : s.affine_1_weights) v = static_cast<std::int8_t>(small(127));
        for (auto& v : s.affine_2_biases) v = small(2000);
        for (auto& v : s.affine_2_weights) v = static_cast<std::int8_t>(small(127));
        s.affine_3_bias[0] = small(2000);
        for (auto& v : s.affine_3_weights) v = static_cast<std::int8_t>(small(127));
    }
    // The flag must follow the new weights: bench() reads it to choose whether threats are
    // tracked, and a stale true would leave the threat accumulators out of the evaluation.
    n.threat_weights_zero = n.all_threat_weights_zero();
}

void bench(const char* label, const Networks& networks, const std::vector<Line>& lines) {
    // On the heap because of its size: 247 plies of more than 8 KB each come to over 2 MB.
    auto acc = std::make_unique<PlyAccumulators>();
    auto cache = std::make_unique<AccumulatorRefreshCache>();
    const SimdLevel best = best_simd_level();
    const bool track_threats = !networks.big.threat_weights_zero;
    for (SimdLevel level : {best, SimdLevel::Scalar}) {
        set_active_simd_level(level);
        const char* kernels = simd_kernels(level)->name;
        // Starts each level from the same empty-board cache, so the second gains nothing from
        // entries the first one filled.
        cache->clear(networks);
        std::printf("kelno eval %s big incremental (%s): %.0f evaluations/s\n", label, kernels,
                    incremental_rate(networks.big, lines, *acc, cache->big, track_threats));
        std::printf("kelno eval %s big full refresh (%s): %.0f evaluations/s\n", label, kernels,
                    refresh_rate(networks.big, lines, *acc, cache->big));
        std::printf("kelno eval %s small incremental (%s): %.0f evaluations/s\n", label, kernels,
                    incremental_rate(networks.small, lines, *acc, cache->small, track_threats));
        std::printf("kelno eval %s small full refresh (%s): %.0f evaluations/s\n", label, kernels,
                    refresh_rate(networks.small, lines, *acc, cache->small));
        std::fflush(stdout);
        // The second round would only repeat the scalar figures.
        if (best == SimdLevel::Scalar) break;
    }
    // The loop may end on the scalar kernels, so the best level is put back for whatever runs
    // next.
    set_active_simd_level(best);
}

}  // namespace

int main() {
    kelno::bitboard_tables_init();
    kelno::position_keys_init();
    register_embedded_networks();

    auto networks = Networks::create();
    std::string big_name, small_name;
    networks->big.load_named("", big_name);
    networks->small.load_named("", small_name);
    if (networks->big.file_info.current_name.view() != big_name ||
        networks->small.file_info.current_name.view() != small_name) {
        std::fprintf(stderr, "kelno_eval_bench: the built-in networks did not load\n");
        return 1;
    }
    const std::vector<Line> lines = make_lines(16, 80);
    bench("built-in", *networks, lines);
    // Overwrites the loaded weights in place, so the built-in networks have to be measured first.
    // Both runs share the same lines, which keeps their rates comparable.
    fill_random(networks->big, 1);
    fill_random(networks->small, 2);
    bench("random-weight", *networks, lines);
    return 0;
}
