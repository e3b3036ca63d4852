// The principal-variation alpha-beta search: one body, three instances (root, PV and
// zero-window). A node runs from its entry (draws, table cut-off, static evaluation and
// the pruning before any move) through its move loop (pruning, extensions, reductions,
// searches) to its end (statistics, table store, correction learning).
#include <algorithm>
#include <cstdlib>

#include "kelno/search/move_orderer.h"
#include "kelno/search/searcher.h"
#include "kelno/search/thread_pool.h"
#include "kelno/search/transposition_table.h"
#include "kelno/search/uci_text.h"

namespace kelno {

namespace {

// The PV of a node: its move followed by the child's line up to its terminating none.
void update_pv(PackedMove* pv, PackedMove m, const PackedMove* child_pv) {
    *pv++ = m;
    // The child line is null when the move had no full-window search. That happens when the
    // tie-break in the move loop promotes a move whose value only equals alpha.
    if (child_pv)
        while (*child_pv != PackedMove::none()) *pv++ = *child_pv++;
    *pv = PackedMove::none();
}

// A piece shuffling back and forth between the same squares, deep in a quiet phase.
bool is_shuffling_move(PackedMove m, const SearchStackEntry* ss, const Position& pos) {
    // The squares are chained over three successive turns of one side: a1 to b1, then b1 to c1,
    // then a move from c1 passes. Ply 20 also ensures that the entries two and four plies back
    // belong to the line.
    if (pos.is_capture_stage(m)) return false;
    return pos.halfmove_clock() >= 10 && pos.current_state()->plies_since_null >= 7 && ss->ply >= 20 &&
           m.from() == (ss - 2)->played_move.to() &&
           (ss - 2)->played_move.from() == (ss - 4)->played_move.to();
}

bool contains_lower(std::uint8_t bound) { return bound & bound_lower; }

}  // namespace

// Returns the score from the side to move's view; it may lie outside the window from alpha to
// beta, so callers negate both the result and the swapped window. cut_node is the caller's
// expectation that the node fails high and steers pruning and reductions. The singular and the
// null-move verification searches call this again with the same ss, so fields of ss set before
// those calls are shared between the outer and the inner run. After a stop the result has no
// meaning.
template <NodeType Type>
Value Searcher::search(Position& pos, SearchStackEntry* ss, Value alpha, Value beta, int depth,
                       bool cut_node) {
    constexpr bool pv_node = Type != NodeType::non_pv;
    constexpr bool root_node = Type == NodeType::root;
    const bool all_node = !pv_node && !cut_node;

    // 1. Out of depth: the quiescence search of the same kind.
    if (depth <= 0) return quiescence < pv_node ? NodeType::pv : NodeType::non_pv > (pos, ss, alpha, beta);

    // 2. A reversible move back to an earlier position of the line.
    if (!root_node && alpha < 0 && pos.reachable_repetition(ss->ply)) {
        // The side to move can steer into the repetition, so it need not accept less than a draw.
        // The root is left out because it must go on to find a move.
        alpha = draw_value();
        if (alpha >= beta) return alpha;
    }

    // 3. Initialise.
    PackedMove pv[max_ply + 1];
    // One record serves the whole move loop, since each move is unmade before the next is made.
    StateInfo st;
    PackedMove captures_tried[32], quiets_tried[32];
    int capture_count = 0, quiet_count = 0;
    const Colour us = pos.side_to_move();
    ss->in_check = pos.checkers() != 0;
    const Piece prior_capture = pos.captured_piece();
    ss->moves_seen = 0;
    int moves_seen = 0;
    // max_value drops below infinity only when a tablebase loss is found at a PV node, and it then
    // caps the final score.
    Value best_score = -value_infinite, max_value = value_infinite;
    if (thread_index == 0) main_manager().poll_limits(*this);
    if (pv_node && ss->ply >= sel_depth) sel_depth = ss->ply + 1;

    // 4. Stop, draw, ply limit and mate distance.
    if (!root_node) {
        if (threads.stop.load(std::memory_order_relaxed) || pos.draw_at_ply(ss->ply) || ss->ply > max_depth)
            return ss->ply > max_depth && !ss->in_check ? evaluate_position(pos) : draw_value();
        // The worst result here is being mated at this ply and the best is mating at the next.
        // With a mate at ply 3 already in alpha, a node at ply 4 can reach at best a mate at ply
        // 5, so the window closes.
        alpha = std::max(mated_in(ss->ply), alpha);
        beta = std::min(mate_in(ss->ply + 1), beta);
        if (alpha >= beta) return alpha;
    }

    // The previous move, the excluded move and the parent's reduction.
    const Square prev_sq = (ss - 1)->played_move.is_ok() ? (ss - 1)->played_move.to() : no_square;
    // A set move means this is the singular search of the same node: static_score and on_pv_line
    // are then taken over from the outer run.
    const PackedMove excluded = ss->excluded_move;
    // The parent's reduction is read once and cleared, so a second run on the same ss sees 0 and
    // does not adjust its depth again.
    const int prior_reduction = (ss - 1)->reduction_applied;
    (ss - 1)->reduction_applied = 0;
    ss->history_score = 0;
    (ss + 2)->cutoff_count = 0;

    // 6. Table probe.
    const std::uint64_t key = pos.table_key(pos.key());
    const TableProbe probe = tt.find(key);
    ss->table_hit = probe.hit;
    const Value tt_value =
        probe.hit ? value_from_table(probe.value, ss->ply, pos.halfmove_clock()) : value_none;
    const PackedMove tt_move = root_node   ? root_moves[pv_index].pv[0]
                               : probe.hit ? probe.move
                                           : PackedMove::none();
    if (!excluded) ss->on_pv_line = pv_node || (probe.hit && probe.pv);
    const bool tt_capture = tt_move && pos.is_capture_stage(tt_move);

    // 7. Correction of the static evaluation.
    const int correction_sum = eval_correction_sum(*this, pos, ss);
    // The undivided sum is kept as well, because the futility margin, the singular margins and the
    // reduction scale its size in their own ways.
    const int correction = correction_sum / 131072;

    // 8.-9. Static evaluation.
    Value unadjusted = value_none, eval;
    bool improving = false, opponent_worsening;
    if (ss->in_check) {
        // No evaluation is made in check. Carrying over the score from two plies earlier gives the
        // nodes below something to compare with, while improving stays false here.
        ss->static_score = eval = (ss - 2)->static_score;
    } else if (excluded) {
        unadjusted = eval = ss->static_score;
    } else if (probe.hit) {
        // An entry can lack an evaluation, as those written by the tablebase step do, so it is
        // computed then.
        unadjusted = probe.eval != value_none ? probe.eval : evaluate_position(pos);
        // The table value may replace eval but not static_score. With eval 50, a table value of
        // 120 is taken if it is a lower bound and ignored if it is only an upper bound.
        ss->static_score = eval = clamp_value(unadjusted + correction, -value_max_eval, value_max_eval);
        if (tt_value != value_none && (probe.bound & (tt_value > eval ? bound_lower : bound_upper)))
            eval = tt_value;
    } else {
        // The raw evaluation is stored at once, with no bound and depth -2, so that a later visit
        // can skip the evaluation. It is stored without the correction, which changes as the
        // search learns and is added afresh on each visit.
        unadjusted = evaluate_position(pos);
        ss->static_score = eval = clamp_value(unadjusted + correction, -value_max_eval, value_max_eval);
        probe.writer.store(key, value_none, ss->on_pv_line, bound_none, -2, PackedMove::none(), unadjusted,
                           tt.generation_byte());
    }
    if (!ss->in_check) improving = ss->static_score > (ss - 2)->static_score;
    // The scores of successive plies are seen from opposite sides, so the parent's is negated
    // before the comparison.
    opponent_worsening = ss->static_score > -(ss - 1)->static_score;

    // 10. Depth adjustment after the parent's reduction.
    depth = std::min(depth, max_depth);
    // A strongly reduced move gets a ply back if the position has not turned in favour of the side
    // to move. The next line takes a ply off when the two scores add up to more than 173, for
    // example 100 and 80.
    if (prior_reduction >= 3 && !opponent_worsening) ++depth;
    if (prior_reduction >= 2 && depth >= 2 && ss->static_score + (ss - 1)->static_score > 173) --depth;

    if (!root_node) {
        // 12. Table cut-off.
        if (!pv_node && !excluded && probe.depth > depth - (tt_value <= beta ? 1 : 0) &&
            tt_value != value_none && (probe.bound & (tt_value >= beta ? bound_lower : bound_upper)) &&
            ((tt_value >= beta) == cut_node || depth > 5)) {
            // The entry must have at least this depth for a value up to beta and one ply more for
            // a value above it: at depth 8 that is 8 or 9. The table move is rewarded as if it had
            // just been searched; the bonus is 588 at depth 5 and reaches its cap of 985 at depth
            // 9.
            if (tt_move && tt_value >= beta) {
                if (!tt_capture) update_quiet_stats(pos, ss, *this, tt_move, std::min(132 * depth - 72, 985));
                if (prev_sq != no_square && (ss - 1)->moves_seen <= 3 && !prior_capture)
                    update_continuation_stats(ss - 1, pos.piece_on(prev_sq), prev_sq, -2060);
            }
            // Close to the fifty-move limit of 100 half-moves the stored value is not returned,
            // and the search itself must see the draw.
            if (pos.halfmove_clock() < 96) {
                if (depth < 8 || !tt_move || !pos.is_pseudo_legal(tt_move) || !pos.is_legal(tt_move) ||
                    is_decisive(tt_value))
                    return tt_value;
                // At depth 8 and above the entry after the table move must not contradict the
                // cut-off. With beta 50 and a table value of 80, a child value of -60 agrees, as
                // 60 is above beta; a child value of -20 does not, and the node is searched
                // normally.
                StateInfo child;
                pos.make_move_unrecorded(tt_move, child);
                const TableProbe next = tt.find(pos.table_key(pos.key()));
                pos.unmake_move(tt_move);
                if (next.value == value_none || (tt_value >= beta) == (-next.value >= beta)) return tt_value;
            }
        }

        // 13. Tablebases.
        if (!excluded && tb_config.cardinality) {
            // The tables know neither castling rights nor the halfmove clock, hence the two
            // conditions at the end. Positions with exactly the largest piece count are probed
            // only from probe_depth on.
            const int pieces = popcount(pos.pieces());
            if ((pieces < tb_config.cardinality ||
                 (pieces == tb_config.cardinality && depth >= tb_config.probe_depth)) &&
                pos.halfmove_clock() == 0 && !pos.castling_rights()) {
                int status = 0;
                const int wdl = threads.tablebase_probes.wdl_lookup(pos, &status);
                if (thread_index == 0) main_manager().poll_countdown = 0;
                // A status of 0 is a failed probe, and the node goes on as if there were no
                // tables.
                if (status != 0) {
                    tb_hits.fetch_add(1, std::memory_order_relaxed);
                    // With the fifty-move rule d is 1, so a result of 1 or -1, a win or loss which
                    // that rule turns into a draw, scores 2 or -2. Without the rule d is 0 and the
                    // same results count as a win or a loss.
                    const int d = tb_config.use_rule50 ? 1 : 0;
                    Value value;
                    Bound bound;
                    if (wdl < -d) {
                        value = ss->ply - value_tablebase;
                        bound = bound_upper;
                    } else if (wdl > d) {
                        value = value_tablebase - ss->ply;
                        bound = bound_lower;
                    } else {
                        value = 2 * d * wdl;
                        bound = bound_exact;
                    }
                    // A win or loss ends the node only if it falls outside the window. The extra 6
                    // plies of stored depth let deeper searches use the entry too.
                    if (bound == bound_exact || (bound == bound_lower ? value >= beta : value <= alpha)) {
                        probe.writer.store(key, value_to_table(value, ss->ply), ss->on_pv_line, bound,
                                           std::min(depth + 6, max_depth), PackedMove::none(), value_none,
                                           tt.generation_byte());
                        return value;
                    }
                    // A PV node is searched further to obtain its line: a win sets a floor under
                    // the score, a loss sets a ceiling through max_value.
                    if (pv_node) {
                        if (bound == bound_lower) {
                            best_score = value;
                            alpha = std::max(alpha, best_score);
                        } else {
                            max_value = value;
                        }
                    }
                }
            }
        }
    }

    // 14. In check the pruning before the moves is skipped.
    if (!ss->in_check) {
        // 15. Learn from the difference of successive static evaluations.
        if ((ss - 1)->played_move.is_ok() && !(ss - 1)->in_check && !prior_capture) {
            // A previous move that worsened its own side's standing makes the sum positive and b
            // smaller. Static scores of 40 here and -10 before give -30 + 59 = 29, so the move
            // gains 261 in the side table; b stays between -150 and 226.
            const int b = clamp_value(-(ss->static_score + (ss - 1)->static_score), -209, 167) + 59;
            bounded_update<side_move_bound>(side_move_stats[~us][(ss - 1)->played_move.raw()], 9 * b);
            const Piece moved = pos.piece_on(prev_sq);
            if (!probe.hit && type_of(moved) != pawn && (ss - 1)->played_move.kind() != MoveKind::promotion)
                stat_update(node_tables.pawn_structure(pos.current_state()->pawn_key)[moved][prev_sq],
                            13 * b);
        }

        // 16. Razoring.
        if (!pv_node && eval < alpha - 485 - 281 * depth * depth)
            return quiescence<NodeType::non_pv>(pos, ss, alpha, beta);

        // 17. Futility pruning of the whole node.
        if (!ss->on_pv_line && depth <= 13) {
            // At depth 4 with a table hit, improving and no correction, the margin is 304 - 183 =
            // 121. At depth 1 it would be 76 - 183 = -107, which is why the test below takes the
            // smaller of eval and eval - margin: eval itself must reach beta.
            const int m = probe.hit ? 76 : 53;
            const int margin = m * depth -
                               ((improving ? 2474 : 0) + (opponent_worsening ? 331 : 0)) * m / 1024 +
                               std::abs(correction_sum) / 174665;
            // A quiet table move prevents this cut. The returned value is drawn towards beta: eval
            // 400 and beta 100 give 200.
            if (std::min(eval, eval - margin) >= beta && (!tt_move || tt_capture) &&
                beta >= -value_max_eval && eval <= value_max_eval)
                return (eval + 2 * beta) / 3;
        }

        // 18. Null move.
        if (cut_node && ss->static_score > beta - 18 * depth + 349 && !excluded &&
            pos.non_pawn_material(us) && ss->ply >= null_move_verification_ply && beta >= -value_max_eval) {
            // Passing must be worse than the best move for this to prove anything; with pawns and
            // king alone that often fails through zugzwang, hence the demand for other pieces.
            StateInfo null_state;
            make_null_move(pos, null_state, ss);
            // At depth 12 the reduction is 11, which leaves one ply; at smaller depths quiescence
            // answers.
            const int r = depth / 3 + 7;
            const Value null_value =
                -search<NodeType::non_pv>(pos, ss + 1, -beta, -beta + 1, depth - r, false);
            unmake_null_move(pos);
            if (null_value >= beta && null_value <= value_max_eval) {
                // Above depth 15 the result is checked by a real search of this node, with null
                // moves barred until the ply set here. At depth 18 the reduction is 13, so they
                // are barred for the next 3 plies. The bar must be lifted afterwards, or later
                // nodes would lose their null moves.
                if (null_move_verification_ply || depth <= 15) return null_value;
                null_move_verification_ply = ss->ply + 3 * (depth - r) / 4;
                const Value v = search<NodeType::non_pv>(pos, ss, beta - 1, beta, depth - r, false);
                null_move_verification_ply = 0;
                if (v >= beta) return null_value;
            }
        }

        // Improving flag; a shallower search without a table move.
        improving = improving || ss->static_score >= beta;
        if ((pv_node || cut_node) && depth >= 6 && !tt_move && prior_reduction <= 3) --depth;

        // 21. ProbCut: a capture that a reduced search shows well above beta.
        const Value probcut_beta = beta + 235 - 63 * int(improving);
        // The raised bound is beta + 235, or beta + 172 when improving. A table value already
        // below it makes success unlikely, so the step is skipped.
        if (depth >= 3 && !is_decisive(beta) && !(tt_value != value_none && tt_value < probcut_beta)) {
            MoveOrderer orderer(pos, tt_move, probcut_beta - ss->static_score, capture_stats);
            // A static score well above beta lowers the depth: at depth 10 and 400 above beta it
            // is 10 - 5 - 1 = 4.
            const int probcut_depth = std::clamp(depth - 5 - (ss->static_score - beta) / 315, 0, depth);
            while (const PackedMove m = orderer.next_move()) {
                if (m == excluded || !pos.is_legal(m)) continue;
                StateInfo probe_state;
                make_move(pos, m, probe_state, ss);
                // Quiescence filters first, and only captures that pass it cost a reduced search.
                Value value = -quiescence<NodeType::non_pv>(pos, ss + 1, -probcut_beta, -probcut_beta + 1);
                if (value >= probcut_beta && probcut_depth > 0)
                    value = -search<NodeType::non_pv>(pos, ss + 1, -probcut_beta, -probcut_beta + 1,
                                                      probcut_depth, !cut_node);
                unmake_move(pos, m);
                if (value >= probcut_beta) {
                    // The capture itself counts as one ply of the stored depth. The returned value
                    // has the raise taken off again: with beta 100, a bound of 335 and a value of
                    // 350, it is 115. Decisive values are stored but do not end the node here.
                    probe.writer.store(key, value_to_table(value, ss->ply), ss->on_pv_line, bound_lower,
                                       probcut_depth + 1, m, unadjusted, tt.generation_byte());
                    if (!is_decisive(value)) return value - (probcut_beta - beta);
                }
            }
        }
    }

    // 22. Small ProbCut, also in check.
    if (contains_lower(probe.bound) && probe.depth >= depth - 4 && tt_value != value_none &&
        !is_decisive(tt_value) && tt_value >= beta + 418 && !is_decisive(beta))
        return beta + 418;

    // The move loop.
    const PieceSquareStats* continuation[6] = {(ss - 1)->continuation_table, (ss - 2)->continuation_table,
                                               (ss - 3)->continuation_table, (ss - 4)->continuation_table,
                                               (ss - 5)->continuation_table, (ss - 6)->continuation_table};
    MoveOrderer orderer(pos, tt_move, depth, side_move_stats, early_ply_stats, capture_stats, continuation,
                        node_tables, ss->ply);
    PackedMove best_move = PackedMove::none();
    // The reference is taken before any move is made, so it keeps pointing at this node's pawn
    // structure throughout the loop.
    const PieceSquareStats& pawn_structure = node_tables.pawn_structure(pos.current_state()->pawn_key);

    while (const PackedMove m = orderer.next_move()) {
        // Skip the excluded move, illegal moves and root moves outside this PV line.
        if (m == excluded || !pos.is_legal(m)) continue;
        // The child's table cluster, loaded while this node decides how to search the move.
        tt.prefetch(pos.table_key_after(m));
        // Root moves before pv_index already head an earlier line of this iteration and must not
        // be searched again.
        if (root_node && std::find(root_moves.begin() + std::ptrdiff_t(pv_index),
                                   root_moves.begin() + std::ptrdiff_t(pv_last),
                                   m) == root_moves.begin() + std::ptrdiff_t(pv_last))
            continue;

        // Count the move; report root progress in long searches.
        ss->moves_seen = ++moves_seen;
        if (root_node && thread_index == 0 && nodes.load(std::memory_order_relaxed) > 10000000) {
            const std::string text = move_to_uci_text(m, pos.chess960());
            main_manager().updates.on_iteration({depth, text, pv_index + std::uint64_t(moves_seen)});
        }
        // Without this, the line of an earlier move could be copied behind this one.
        if (pv_node) (ss + 1)->pv = nullptr;

        // What the move is.
        const bool capture = pos.is_capture_stage(m);
        // The piece and the check test are read now, because they refer to the position before the
        // move.
        const Piece moved = pos.moved_piece(m);
        const Square to = m.to();
        const bool gives_check = pos.move_gives_check(m);
        int new_depth = depth - 1;
        int extension = 0;

        // 4. Base reduction, in 1/1024 plies.
        const int r = reductions[depth] * reductions[moves_seen];
        // A node that is not improving adds about 46 percent: r = 2048 grows by 952. A window as
        // wide as the root's takes off 608, a zero window almost nothing.
        int reduction = r + (improving ? 0 : r * 238 / 512) - (beta - alpha) * 608 / root_delta +
                        (ss->on_pv_line ? 2128 : 1182);

        // 5. Shallow-depth pruning.
        if (!root_node && pos.non_pawn_material(us) && best_score >= -value_max_eval) {
            // best_score starts at minus infinity, so nothing is pruned before one move has a
            // score better than a proven loss. At depth 5 the quiet moves end after 14 moves, or
            // after 28 when improving.
            if (moves_seen >= (depth * depth + 3) / (2 - int(improving))) orderer.skip_quiets();
            int lmr_depth = new_depth - reduction / 1024;
            if (capture || gives_check) {
                const Piece captured = pos.piece_on(to);
                const int c = capture_stats[moved][to][type_of(captured)];
                if (!gives_check && lmr_depth <= 6) {
                    // At lmr_depth 3 the estimate is the static score plus 883, the captured
                    // piece's value and a share of its history.
                    const Value futility =
                        ss->static_score + 232 + 217 * lmr_depth + piece_value(captured) + c * 131 / 1024;
                    if (alpha >= futility) continue;
                }
                // The exchange test is waived when a side below a draw moves its last piece other
                // than pawns and king, since giving it up may bring stalemate. Otherwise the loss
                // allowed at depth 4 with c = 290 is 664 + 10 = 674.
                if (!(alpha < 0 && piece_value(moved) == pos.non_pawn_material(us)) &&
                    !pos.exchange_at_least(m, -std::max(0, 166 * depth + c / 29)))
                    continue;
            } else {
                int h = (*continuation[0])[moved][to] + (*continuation[1])[moved][to] +
                        shared_read(pawn_structure[moved][to]);
                // This test uses only the continuation and pawn-structure scores; the side's own
                // table is added afterwards and then shifts the depth, by two plies less for h =
                // -6416.
                if (h < -4083 * depth) continue;
                h += side_move_stats[us][m.raw()] * 69 / 32;
                lmr_depth += h / 3208;
                const Value futility = ss->static_score + 42 + 127 * lmr_depth + (best_move ? 0 : 161) +
                                       (ss->static_score > alpha ? 85 : 0);
                if (!ss->in_check && lmr_depth <= 12 && futility <= alpha) {
                    // The pruned move may have been worth this much, so a fail low must not report
                    // a lower score.
                    if (futility <= value_max_eval && best_score <= futility) best_score = futility;
                    continue;
                }
                // The depth is squared next, so a negative one would wrongly allow a larger loss.
                // Depth 4 allows 400, depth 0 none.
                lmr_depth = std::max(lmr_depth, 0);
                if (!pos.exchange_at_least(m, -25 * lmr_depth * lmr_depth)) continue;
            }
        }

        // 6. Singular extension and multi-cut.
        if (!root_node && m == tt_move && !excluded && depth >= 6 + int(ss->on_pv_line) &&
            !is_decisive(tt_value) && tt_value != value_none && contains_lower(probe.bound) &&
            probe.depth >= depth - 3 && !is_shuffling_move(m, ss, pos)) {
            // All other moves are searched at half depth against a bound just below the table
            // value, 10 below it at depth 12. If they all fail, the table move stands alone and is
            // extended. This must happen before the move is made, since the inner search runs on
            // this same position.
            const Value singular_beta = tt_value - (53 + (!pv_node && ss->on_pv_line ? 75 : 0)) * depth / 60;
            const int singular_depth = new_depth / 2;
            ss->excluded_move = m;
            const Value v =
                search<NodeType::non_pv>(pos, ss, singular_beta - 1, singular_beta, singular_depth, cut_node);
            ss->excluded_move = PackedMove::none();
            if (v < singular_beta) {
                // At a PV node with a capture as table move and the other terms zero, the margins
                // are 195 and 375 + 90 = 465, so the extension is 2 or 3 when v falls that far
                // below the bound. A negative margin is met at once, because v is already below
                // singular_beta.
                const int a = std::abs(correction_sum) / 230673;
                const int double_margin = (pv_node ? 195 : -4) - (tt_capture ? 0 : 201) - a -
                                          897 * table_move_stat / 127649 - (ss->ply > root_depth ? 42 : 0);
                const int triple_margin = (pv_node ? 375 : 73) - (tt_capture ? 0 : 248) +
                                          (ss->on_pv_line ? 90 : 0) - a -
                                          (2 * ss->ply > 3 * root_depth ? 50 : 0);
                extension =
                    1 + int(v < singular_beta - double_margin) + int(v < singular_beta - triple_margin);
                // new_depth is already fixed, so this deepens the moves that follow and not the
                // singular one.
                ++depth;
            } else if (v >= beta && !is_decisive(v)) {
                // Even without the table move the node reaches beta, so it is cut at once. The
                // table move's statistic drops by 1400 at depth 10 and by at most 4000.
                bounded_update<8192, false>(table_move_stat, std::max(-100 * depth - 400, -4000));
                return v;
            } else if (tt_value >= beta) {
                // Other moves may do as well as this one, so the table move is searched less
                // deeply and the effort goes to them.
                extension = -3;
            } else if (cut_node) {
                extension = -2;
            }
        }
        new_depth += extension;

        // Make the move.
        make_move(pos, m, st, gives_check, ss);
        const std::uint64_t nodes_at_move = nodes.load(std::memory_order_relaxed);

        // 8. Reduction adjustments.
        if (ss->on_pv_line) {
            // The base reduction added 2128 on a PV line; taking off 3702 at a PV node leaves
            // about one and a half plies less.
            reduction -= pv_node ? (tt_value > alpha ? 4624 : 3702) : (tt_value > alpha ? 3641 : 2719);
            if (probe.depth >= depth) reduction -= cut_node ? 1945 : 934;
        }
        reduction += 714 - 73 * moves_seen - std::abs(correction_sum) / 30370;
        if (cut_node) reduction += 3372 + (tt_move ? 0 : 997);
        if (tt_capture) reduction += 1119;
        // The counter was cleared one ply above this node, so it also covers cut-offs under
        // sibling nodes.
        if ((ss + 1)->cutoff_count > 1)
            reduction += ((ss + 1)->cutoff_count == 2 ? 256 : 1280) + (all_node ? 1024 : 0);
        if (m == tt_move) reduction -= 2151;
        if (capture) {
            // The move has been made, so the captured piece comes from the new state and no longer
            // from the target square.
            const Piece captured = pos.captured_piece();
            ss->history_score =
                capture_stats[moved][to][type_of(captured)] + piece_value(captured) * 868 / 128;
        } else {
            ss->history_score = 2 * side_move_stats[us][m.raw()] + (*continuation[0])[moved][to] +
                                (*continuation[1])[moved][to];
        }
        // A history score of 8192 saves 850, a little under one ply. The child reads the same
        // score when it credits this move after failing low.
        reduction -= ss->history_score * 850 / 8192;
        if (all_node) reduction += reduction / (depth + 1);

        // 9. Searches.
        Value value = -value_infinite;
        if (depth >= 2 && moves_seen >= 2) {
            // With new_depth 8, a reduction of 3200 gives 8 - 3 = 5, and a negative one can deepen
            // the search to 10 at most. A PV node adds one ply to either.
            const int d =
                std::max(1, std::min(new_depth - reduction / 1024, new_depth + 2)) + (pv_node ? 1 : 0);
            // The child reads this at its entry to adjust its own depth, so it must hold only
            // during this search.
            ss->reduction_applied = new_depth - d;
            value = -search<NodeType::non_pv>(pos, ss + 1, -(alpha + 1), -alpha, d, true);
            ss->reduction_applied = 0;
            if (value > alpha) {
                // A clear gain of more than 50 over the best score earns one ply, a gain of 8 or
                // less costs one. The move is searched again only if that leaves more depth than
                // it just had.
                new_depth += int(d < new_depth && value > best_score + 50) - int(value <= best_score + 8);
                if (new_depth > d)
                    value =
                        -search<NodeType::non_pv>(pos, ss + 1, -(alpha + 1), -alpha, new_depth, !cut_node);
                update_continuation_stats(ss, moved, to, 1365);
            }
        } else if (!pv_node || moves_seen > 1) {
            // This serves the first move of a zero-window node and moves at depth 1; large
            // reductions here take off one or two plies only.
            const int r2 = reduction + (tt_move ? 0 : 1140);
            value = -search<NodeType::non_pv>(pos, ss + 1, -(alpha + 1), -alpha,
                                              new_depth - int(r2 > 3957) - int(r2 > 5654 && new_depth > 2),
                                              !cut_node);
        }
        if (pv_node && (moves_seen == 1 || value > alpha)) {
            (ss + 1)->pv = pv;
            // A child that returns early writes no line, and the terminator then makes it read as
            // empty.
            pv[0] = PackedMove::none();
            // The table move is kept out of quiescence when its entry rests on a real search.
            if (m == tt_move && probe.depth > (is_decisive(tt_value) ? 0 : 1))
                new_depth = std::max(new_depth, 1);
            value = -search<NodeType::pv>(pos, ss + 1, -beta, -alpha, new_depth, false);
        }

        // Unmake the move; leave at once on a stop.
        unmake_move(pos, m);
        // The value is incomplete after a stop, so the node is left before it can reach the root
        // moves, the statistics or the table. The position has been restored first.
        if (threads.stop.load(std::memory_order_relaxed)) return 0;

        // 12. Root bookkeeping.
        if (root_node) {
            RootMove& rm = *std::find(root_moves.begin(), root_moves.end(), m);
            rm.effort += nodes.load(std::memory_order_relaxed) - nodes_at_move;
            // Each new value weighs half: an average of 100 followed by 50 becomes 75. The square
            // keeps the sign of the value, so -20 counts as -400.
            rm.average_score = rm.average_score == -value_infinite ? value : (rm.average_score + value) / 2;
            rm.mean_squared_score = rm.mean_squared_score == no_mean_squared_score
                                        ? value * std::abs(value)
                                        : (rm.mean_squared_score + value * std::abs(value)) / 2;
            if (moves_seen == 1 || value > alpha) {
                rm.score = rm.reported_score = value;
                rm.sel_depth = sel_depth;
                rm.score_is_lowerbound = rm.score_is_upperbound = false;
                if (value >= beta) {
                    rm.score_is_lowerbound = true;
                    rm.reported_score = beta;
                } else if (value <= alpha) {
                    rm.score_is_upperbound = true;
                    rm.reported_score = alpha;
                }
                // The move itself stays as the first entry and only the continuation is replaced.
                rm.pv.resize(1);
                for (const PackedMove* p = (ss + 1)->pv; p && *p != PackedMove::none(); ++p)
                    rm.pv.push_back(*p);
                if (moves_seen > 1 && !pv_index) best_move_changes.fetch_add(1, std::memory_order_relaxed);
            } else {
                // Such a move was only shown not to beat alpha, so it gets no score of its own in
                // this iteration.
                rm.score = -value_infinite;
            }
        }

        // 13. Best value.
        const Value compared = value == best_score && ss->ply + 2 >= root_depth &&
                                       (nodes.load(std::memory_order_relaxed) & 14) == 0 &&
                                       std::abs(value) <= 31505
                                   ? value + 1
                                   : value;
        // An equal value sometimes counts as one higher, depending on the node count, so that ties
        // do not always favour the earlier move. Only the comparison uses the raised number; the
        // true value is kept.
        if (compared > best_score) {
            best_score = value;
            if (compared > alpha) {
                best_move = m;
                if (pv_node && !root_node) update_pv(ss->pv, m, (ss + 1)->pv);
                if (value >= beta) {
                    if (pv_node || extension <= 1) ++ss->cutoff_count;
                    break;
                }
                // With a good move found, the rest are searched two plies shallower, at depth 3
                // for instance as at depth 1. The table store below uses the lowered depth too.
                if (depth >= 3 && depth <= 13 && !is_decisive(value)) depth -= 2;
                alpha = value;
            }
        }

        // Remember the captures and quiet moves tried, for the history updates.
        if (m != best_move && moves_seen <= 32) {
            // The limit of 32 moves in the condition above keeps both arrays within their bounds.
            if (capture)
                captures_tried[capture_count++] = m;
            else
                quiets_tried[quiet_count++] = m;
        }
    }

    // End of the node. 1. Soft fail high.
    if (best_score >= beta && !is_decisive(best_score) && !is_decisive(alpha))
        best_score = (best_score * depth + beta) / (depth + 1);

    // 2. No move: mate or stalemate (or the singular search's lone move).
    if (!moves_seen) {
        // Pruned moves are counted as well, so zero really means no legal move. With an excluded
        // move the result is alpha, a fail low, which tells the singular search that its move
        // stands alone.
        best_score = excluded ? alpha : ss->in_check ? mated_in(ss->ply) : 0;
        if (pv_node) best_score = std::min(best_score, max_value);
    } else if (best_move) {
        // 3. Statistics.
        update_node_stats(pos, ss, *this, best_move, prev_sq, quiets_tried, quiet_count, captures_tried,
                          capture_count, depth, tt_move, moves_seen);
        if (!pv_node) bounded_update<8192, false>(table_move_stat, best_move == tt_move ? 809 : -865);
    } else if (prev_sq != no_square && !prior_capture) {
        // All replies failed, so the opponent's quiet move earns credit, more of it if its history
        // was poor. A history of -3000 at depth 6 gives 30 + 336 - 215 = 151 before the additions,
        // and a negative total is raised to zero so that it never becomes a penalty.
        int scale = (ss - 1)->history_score / -100 + std::min(56 * depth, 489) - 215;
        if ((ss - 1)->moves_seen > 8) scale += 184;
        if (!ss->in_check && best_score < ss->static_score - 106) scale += 147;
        if (!(ss - 1)->in_check && best_score <= -(ss - 1)->static_score - 65) scale += 156;
        scale = std::max(scale, 0);
        const int s = scale * std::min(141 * depth - 87, 1351);
        const Piece moved = pos.piece_on(prev_sq);
        update_continuation_stats(ss - 1, moved, prev_sq, s * 406 / 32768);
        bounded_update<side_move_bound>(side_move_stats[~us][(ss - 1)->played_move.raw()],
                                        clamp_value(s * 243 / 32768, -side_move_bound, side_move_bound));
        if (type_of(moved) != pawn && (ss - 1)->played_move.kind() != MoveKind::promotion)
            stat_update(node_tables.pawn_structure(pos.current_state()->pawn_key)[moved][prev_sq],
                        s * 290 / 8192);
    } else if (prev_sq != no_square) {
        bounded_update<capture_bound>(capture_stats[pos.piece_on(prev_sq)][prev_sq][type_of(prior_capture)],
                                      1012);
    }

    // Cap the score at PV nodes; a fail low keeps the PV-line flag.
    if (pv_node) best_score = std::min(best_score, max_value);
    // The flag goes into the table with the entry, so a later visit still knows that this node
    // lies beside a PV line.
    if (best_score <= alpha) ss->on_pv_line = ss->on_pv_line || (ss - 1)->on_pv_line;

    // 6. Table store.
    if (!excluded && !(root_node && pv_index)) {
        // Searches with an excluded move and later root lines are not stored, as they leave out
        // moves and their score does not describe the position. A zero window can prove a bound
        // but not an exact score.
        const Bound bound = best_score >= beta     ? bound_lower
                            : pv_node && best_move ? bound_exact
                                                   : bound_upper;
        probe.writer.store(key, value_to_table(best_score, ss->ply), ss->on_pv_line, bound,
                           moves_seen ? depth : std::min(depth + 6, max_depth), best_move, unadjusted,
                           tt.generation_byte());
    }

    // 7. Correction learning.
    if (!ss->in_check) {
        int bonus = 0;
        bool learn = false;
        // Only results that contradict the static score in a usable direction teach. With static
        // score 30 at depth 8, a quiet best move scoring 80 gives 50 * 8 / 10 = 40, and a fail low
        // at -10 gives -40.
        if (best_move && !pos.is_capture(best_move) && best_score > ss->static_score) {
            bonus = (best_score - ss->static_score) * depth / 10;
            learn = true;
        } else if (!best_move && best_score <= ss->static_score) {
            bonus = (best_score - ss->static_score) * depth / 8;
            learn = true;
        }
        if (learn) update_correction_stats(pos, ss, *this, clamp_value(bonus, -256, 256));
    }
    return best_score;
}

// The template's body is visible in this source file alone, so the three kinds are instantiated
// here for callers elsewhere.
template Value Searcher::search<NodeType::root>(Position&, SearchStackEntry*, Value, Value, int, bool);
template Value Searcher::search<NodeType::pv>(Position&, SearchStackEntry*, Value, Value, int, bool);
template Value Searcher::search<NodeType::non_pv>(Position&, SearchStackEntry*, Value, Value, int, bool);

}  // namespace kelno
