// The quiescence search at the leaves: only captures (and every evasion while in check)
// until the position is quiet, with the corrected static evaluation as a stand-pat bound.
#include <algorithm>

#include "kelno/search/move_orderer.h"
#include "kelno/search/movegen.h"
#include "kelno/search/searcher.h"
#include "kelno/search/thread_pool.h"
#include "kelno/search/transposition_table.h"

namespace kelno {

// Fail-soft negamax: the result may lie outside alpha..beta. Each child gets the negated, swapped
// window and the same node type. A line ends when no move survives the filters below, or at a
// stand-pat cut-off, a table cut-off, a draw or the ply limit.
template <NodeType Type>
Value Searcher::quiescence(Position& pos, SearchStackEntry* ss, Value alpha, Value beta) {
    constexpr bool pv_node = Type == NodeType::pv;
    static_assert(Type != NodeType::root);

    // A repetition reachable from here scores as a draw.
    if (alpha < 0 && pos.reachable_repetition(ss->ply)) {
        alpha = draw_value();
        if (alpha >= beta) return alpha;
    }

    // The child node's PV buffer.
    PackedMove pv[max_ply + 1];
    // The child writes its line into this local array. Emptying ss->pv first means that a node
    // where no move raises alpha hands its parent an empty line.
    if constexpr (pv_node) {
        (ss + 1)->pv = pv;
        ss->pv[0] = PackedMove::none();
        if (ss->ply >= sel_depth) sel_depth = ss->ply + 1;
    }

    // Check state; draw and ply limit.
    PackedMove best_move = PackedMove::none();
    ss->in_check = pos.checkers() != 0;
    int moves_seen = 0;
    // A node at ply 246 has already written entry 247 above and returns here, which keeps the
    // recursion inside a stack that ends at entry 248. In check it scores 0 instead of a static
    // evaluation.
    if (pos.draw_at_ply(ss->ply) || ss->ply > max_depth)
        return ss->ply > max_depth && !ss->in_check ? evaluate_position(pos) : 0;

    // 5. Table probe.
    const std::uint64_t key = pos.table_key(pos.key());
    const TableProbe probe = tt.find(key);
    ss->table_hit = probe.hit;
    const PackedMove tt_move = probe.hit ? probe.move : PackedMove::none();
    const Value tt_value =
        probe.hit ? value_from_table(probe.value, ss->ply, pos.halfmove_clock()) : value_none;
    // Handed back unchanged to the final store, so a visit here does not alter the entry's PV
    // mark.
    const bool entry_on_pv = probe.hit && probe.pv;

    // Table cut-off at non-PV nodes.
    if (!pv_node && probe.hit && probe.depth >= 0 && tt_value != value_none &&
        (probe.bound & (tt_value >= beta ? bound_lower : bound_upper)))
        return tt_value;

    // 7. Static evaluation and stand pat.
    Value unadjusted = value_none, best_score, futility_floor;
    // In check there is no standing pat. The minus-infinite best score also holds back all pruning
    // until one evasion has scored better than a loss.
    if (ss->in_check) {
        best_score = futility_floor = -value_infinite;
    } else {
        // For example, a pawn entry of 100, other entries 0 and no previous move sum to 1,034,700
        // + 62,728 = 1,097,428, a correction of 8.
        const int correction = eval_correction_sum(*this, pos, ss) / 131072;
        // The table keeps the evaluation without the correction, which is added afresh at each
        // visit because its statistics keep changing.
        unadjusted = probe.hit && probe.eval != value_none ? probe.eval : evaluate_position(pos);
        ss->static_score = best_score = clamp_value(unadjusted + correction, -value_max_eval, value_max_eval);
        // The table score replaces the evaluation only if its bound points the right way: a higher
        // score needs a lower bound, a lower one an upper bound. value_none counts as decisive, so
        // a missing score is rejected too.
        if (probe.hit && !is_decisive(tt_value) &&
            (probe.bound & (tt_value > best_score ? bound_lower : bound_upper)))
            best_score = tt_value;
        if (best_score >= beta) {
            // Halfway back to beta: a score of 300 against a beta of 200 returns 250.
            best_score = (best_score + beta) / 2;
            // Depth -2 lies below the depth 0 that the table cut-off asks for, so this entry only
            // lends its evaluation and bound to later visits.
            if (!probe.hit)
                probe.writer.store(key, value_to_table(best_score, ss->ply), false, bound_lower, -2,
                                   PackedMove::none(), unadjusted, tt.generation_byte());
            return best_score;
        }
        alpha = std::max(alpha, best_score);
        // Built on the corrected evaluation, not on a best score taken from the table.
        futility_floor = ss->static_score + 351;
    }

    // 8. Move source.
    const Square prev_sq = (ss - 1)->played_move.is_ok() ? (ss - 1)->played_move.to() : no_square;
    // Only the reply table of the move one ply back is supplied.
    const PieceSquareStats* continuation[6] = {
        (ss - 1)->continuation_table, nullptr, nullptr, nullptr, nullptr, nullptr};
    MoveOrderer orderer(pos, tt_move, 0, side_move_stats, early_ply_stats, capture_stats, continuation,
                        node_tables, ss->ply);

    // 9. Move loop.
    StateInfo st;
    while (const PackedMove m = orderer.next_move()) {
        if (!pos.is_legal(m)) continue;
        const bool gives_check = pos.move_gives_check(m);
        const bool capture = pos.is_capture_stage(m);
        // Counted before any pruning, so zero after the loop means that no legal move was offered
        // at all.
        ++moves_seen;

        if (best_score >= -value_max_eval) {
            // Exempt are checks, recaptures on the square of the last move, and promotions, whose
            // gain exceeds the captured piece. In check the floor is minus infinite, which
            // switches this block off.
            if (!gives_check && m.to() != prev_sq && futility_floor >= -value_max_eval &&
                m.kind() != MoveKind::promotion) {
                if (moves_seen > 2) continue;
                // With a static score of 100 the floor is 451; taking a piece worth 200 gives 651.
                // Against an alpha of 700 the move is skipped, but 651 still counts towards the
                // best score.
                const Value futility_value = futility_floor + piece_value(pos.piece_on(m.to()));
                if (futility_value <= alpha) {
                    best_score = std::max(best_score, futility_value);
                    continue;
                }
                // The exchange must make up the gap between floor and alpha, 249 in that example.
                // A floor above alpha makes the threshold negative and so allows some loss.
                if (!pos.exchange_at_least(m, alpha - futility_floor)) {
                    best_score = std::max(best_score, std::min(alpha, futility_floor));
                    continue;
                }
            }
            // This drops quiet evasions once another evasion has avoided a losing score.
            if (!capture) continue;
            if (!pos.exchange_at_least(m, -80)) continue;
        }

        make_move(pos, m, st, gives_check, ss);
        const Value value = -quiescence<Type>(pos, ss + 1, -beta, -alpha);
        unmake_move(pos, m);

        if (value > best_score) {
            best_score = value;
            if (value > alpha) {
                best_move = m;
                if constexpr (pv_node) {
                    // This move followed by the child's line up to its terminator, then a new
                    // terminator.
                    PackedMove* out = ss->pv;
                    *out++ = m;
                    for (const PackedMove* p = (ss + 1)->pv; p && *p != PackedMove::none(); ++p) *out++ = *p;
                    *out = PackedMove::none();
                }
                if (value >= beta) break;
                alpha = value;
            }
        }
    }

    // 10. Mate.
    if (ss->in_check && best_score == -value_infinite) return mated_in(ss->ply);

    // 11. Soft fail high.
    if (!is_decisive(best_score) && best_score > beta) best_score = (best_score + beta) / 2;

    // 12. A bare side whose pawns are all blocked and whose king cannot move, after the
    // opponent took a rook or a queen: stalemate.
    const Colour us = pos.side_to_move();
    if (!ss->in_check && !moves_seen && !pos.non_pawn_material(us) && (type_of(pos.captured_piece()) & 4)) {
        const Bitboard pawns = pos.pieces(us, pawn);
        const Bitboard ahead = us == white ? shift<north>(pawns) : shift<south>(pawns);
        // No capture was legal and no pawn can advance, so only king moves could remain.
        if (!(ahead & ~pos.pieces())) {
            // The position's own state is altered for the generator. Its checkers were 0, as the
            // side is not in check, and must be 0 again before returning.
            StateInfo& state = *pos.current_state();
            state.checkers = rank_1_bb;  // "in double check": only king moves are generated
            PackedMove list[max_moves];
            if (generate_legal_moves(pos, list) == list) best_score = 0;
            state.checkers = 0;
        }
    }

    // Table store.
    probe.writer.store(key, value_to_table(best_score, ss->ply), entry_on_pv,
                       best_score >= beta ? bound_lower : bound_upper, 0, best_move, unadjusted,
                       tt.generation_byte());
    return best_score;
}

// The body is visible only in this source file, so callers elsewhere link against these two
// instantiations.
template Value Searcher::quiescence<NodeType::pv>(Position&, SearchStackEntry*, Value, Value);
template Value Searcher::quiescence<NodeType::non_pv>(Position&, SearchStackEntry*, Value, Value);

}  // namespace kelno
