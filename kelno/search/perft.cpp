/*
 * Counts leaf nodes by walking the legal-move tree on one Position that is changed and restored in
 * place. perft_from_fen builds the board for perft_root, which reports per root move; perft_root
 * and perft_count both descend through count_below, which either counts in bulk or recurses. The
 * stop flag is polled between moves, so an interrupted walk still unmakes what it made and leaves
 * the position as it was.
 */
#include "kelno/search/perft.h"

#include "kelno/search/movegen.h"
#include "kelno/search/uci_text.h"

namespace kelno {

namespace {

// Nothing reads the network records here: the move is made without threat records.
void make_counted_move(Position& pos, PackedMove m, StateInfo& st) { pos.make_move_unrecorded(m, st); }

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

std::uint64_t count_below(Position& pos, int depth, const std::atomic<bool>* stop) {
    // The last level is counted in bulk: the replies are counted, never made.
    if (depth == 1) return std::uint64_t(count_legal_moves(pos));
    return perft_count(pos, depth, stop);
}

}  // namespace

std::uint64_t perft_count(Position& pos, int depth, const std::atomic<bool>* stop) {
    PackedMove moves[max_moves];
    PackedMove* end = generate_legal_moves(pos, moves);
    // One record serves all siblings because a move is unmade before the next is made; deeper
    // levels use the record in their own frame.
    StateInfo st;
    std::uint64_t total = 0;
    for (PackedMove* m = moves; m != end && !stopped(stop); ++m) {
        make_counted_move(pos, *m, st);
        total += count_below(pos, depth - 1, stop);
        pos.unmake_move(*m);
    }
    return total;
}

std::uint64_t perft_root(Position& pos, int depth, const PerftLineListener& line,
                         const std::atomic<bool>* stop) {
    PackedMove moves[max_moves];
    PackedMove* end = generate_legal_moves(pos, moves);
    if (end == moves) return 0;
    if (depth <= 1) {
        for (PackedMove* m = moves; m != end; ++m) line(move_to_uci_text(*m, pos.chess960()), 1);
        return std::uint64_t(end - moves);
    }
    StateInfo st;
    std::uint64_t total = 0;
    for (PackedMove* m = moves; m != end; ++m) {
        make_counted_move(pos, *m, st);
        const std::uint64_t count = count_below(pos, depth - 1, stop);
        pos.unmake_move(*m);
        // Added before the stop test, so the partial count still reaches the returned total.
        total += count;
        if (stopped(stop)) break;  // the move's count is not whole
        line(move_to_uci_text(*m, pos.chess960()), count);
    }
    return total;
}

std::uint64_t perft_from_fen(std::string_view fen, int depth, bool chess960, const PerftLineListener& line,
                             const std::atomic<bool>* stop) {
    StateInfo root;
    Position pos;
    pos.set_from_fen(fen, chess960, &root);
    return perft_root(pos, depth, line, stop);
}

}  // namespace kelno
