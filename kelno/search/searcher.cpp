// Searcher set-up and reset, and the move wrappers of the searches.
#include "kelno/search/searcher.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kelno/search/thread_pool.h"
#include "kelno/search/transposition_table.h"

namespace kelno {

namespace {

// Treats the table as one flat run of StatEntry, so it suits only types made up of nothing else,
// such as nested arrays of them.
template <class Table>
void fill(Table& table, StatEntry v) {
    StatEntry* first = reinterpret_cast<StatEntry*>(&table);
    std::fill(first, first + sizeof(Table) / sizeof(StatEntry), v);
}

// The slots [n t / c, n (t + 1) / c) of a shared table, the last thread up to n.
std::pair<std::uint64_t, std::uint64_t> slice_of(std::uint64_t n, std::size_t t, std::size_t c) {
    // Ten slots for three threads give 0..2, 3..5 and 6..9. The slices neither overlap nor leave
    // gaps, so each slot is reset by one thread.
    const std::uint64_t begin = n * t / c;
    const std::uint64_t end = t + 1 == c ? n : n * (t + 1) / c;
    return {begin, end};
}

}  // namespace

Searcher::Searcher(const SharedState& shared, std::unique_ptr<ISearchManager> search_manager,
                   std::size_t index, std::size_t numa_index, std::size_t numa_count, std::size_t node)
    : node_tables(*shared.node_tables.at(node)),
      thread_index(index),
      numa_thread_index(numa_index),
      numa_thread_count(numa_count),
      numa_node(node),
      manager(std::move(search_manager)),
      options(shared.options),
      threads(shared.threads),
      tt(shared.tt),
      networks(shared.networks),
      evaluation(create_thread_evaluation(shared.networks, node)) {
    // Comes last because it writes through node_tables and evaluation, which must be set by then.
    reset();
}

Searcher::~Searcher() { destroy_thread_evaluation(evaluation); }

// Clears this thread's own tables but only its slice of the node's shared ones. Those are fully
// reset only once every thread of the node has run this.
void Searcher::reset() {
    fill(side_move_stats, 68);
    fill(capture_stats, -689);

    const auto [cbegin, cend] =
        slice_of(node_tables.correction_slot_count, numa_thread_index, numa_thread_count);
    for (std::uint64_t i = cbegin; i < cend; ++i) node_tables.correction_stats[i] = {};
    const auto [pbegin, pend] = slice_of(node_tables.pawn_slot_count, numa_thread_index, numa_thread_count);
    for (std::uint64_t i = pbegin; i < pend; ++i) fill(node_tables.pawn_structure_stats[i], -1238);

    table_move_stat = 0;
    fill(continuation_correction, 8);
    fill(continuation_stats, -529);
    // Entry 1 is 0 and entry 10 is 49. Entry 0 is not written, as the logarithm has no finite
    // value there.
    for (int i = 1; i < 256; ++i) reductions[i] = int(21.4609375 * std::log(double(i)));
    reset_thread_evaluation(*evaluation);
}

// Depth 10, move 10, not improving and delta equal to root_delta give 2,401 + 1,116 - 608 + 1,182
// = 4,091. root_delta must not be zero, and both indices must stay below 256.
int Searcher::reduction_amount(bool improving, int depth, int move_number, int delta) const {
    const int r = reductions[depth] * reductions[move_number];
    return r + (improving ? 0 : r * 238 / 512) - delta * 608 / root_delta + 1182;
}

void Searcher::make_move(Position& pos, PackedMove m, StateInfo& st, bool gives_check, SearchStackEntry* ss) {
    // Asked before the move is made, while the board still shows what stands on the target square.
    const bool capture = pos.is_capture_stage(m);
    // A separate load and store avoids the cost of an atomic increment; it loses no counts as long
    // as one thread alone writes this counter.
    nodes.store(nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // The new evaluation ply must exist before the move, since pos.make_move is handed its records
    // to work with.
    const PlyRecords records = evaluation_push_ply(*evaluation);
    pos.make_move(m, st, gives_check, *records.piece_changes, records.threat_changes, &tt, &node_tables);
    if (ss) {
        const Piece p = Piece(records.piece_changes->piece);
        const Square q = m.to();
        ss->played_move = m;
        ss->continuation_table = &continuation_stats[ss->in_check][capture][p][q];
        ss->continuation_correction_table = &continuation_correction[p][q];
        // The child's correction reads these two entries first thing; both are likely misses.
        const Piece landed = pos.piece_on(q);
        // Seen from the child, these are its entries two and four plies back, indexed by the piece
        // now on the target square just as eval_correction_sum does it.
        __builtin_prefetch(&(*(ss - 1)->continuation_correction_table)[landed][q]);
        __builtin_prefetch(&(*(ss - 3)->continuation_correction_table)[landed][q]);
    }
}

void Searcher::make_null_move(Position& pos, StateInfo& st, SearchStackEntry* ss) {
    pos.make_null_move(st, tt);
    ss->played_move = PackedMove::null();
    // Both pointers need a valid target even after a null move: eval_correction_sum follows the
    // tables two and four plies back without checking which move was made there.
    ss->continuation_table = &continuation_stats[0][0][0][0];
    ss->continuation_correction_table = &continuation_correction[0][0];
}

}  // namespace kelno
