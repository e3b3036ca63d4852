// The statistics updates the search runs when a node ends, and the correction of the
// static evaluation learned from them.
#include <algorithm>

#include "kelno/search/searcher.h"

namespace kelno {

namespace {

// Plies back and weight per 1,024 of the continuation tables.
constexpr int continuation_weights[6][2] = {{1, 1133}, {2, 683}, {3, 312}, {4, 582}, {5, 149}, {6, 474}};

}  // namespace

// Credits a move of p to q in the tables of the moves made 1 to 6 plies before it. It reads back
// to ss - 6; called with the entry before the root, that is entry -7, the lowest sentinel.
void update_continuation_stats(SearchStackEntry* ss, Piece p, Square q, int bonus) {
    for (const auto& [back, weight] : continuation_weights) {
        // In check only the two nearest plies are updated.
        if (back > 2 && ss->in_check) break;
        const SearchStackEntry* earlier = ss - back;
        // Null moves and empty entries have no reply statistics to update.
        if (!earlier->played_move.is_ok()) continue;
        int c = bonus * weight / 1024;
        // Added for either sign: a bonus of 1,024 gives 1,133 + 88 = 1,221 one ply back, and
        // -1,024 gives -1,045.
        if (back == 1) c += 88;
        bounded_update<continuation_bound>((*earlier->continuation_table)[p][q], c);
    }
}

// pos must be the position before m is made, because the mover is read from the square it leaves.
void update_quiet_stats(const Position& pos, SearchStackEntry* ss, Searcher& s, PackedMove m, int bonus) {
    const Colour us = pos.side_to_move();
    const Piece p = pos.piece_on(m.from());
    const Square q = m.to();
    bounded_update<side_move_bound>(s.side_move_stats[us][m.raw()], bonus);
    if (ss->ply <= 4)
        bounded_update<side_move_bound>(s.early_ply_stats[ss->ply][m.raw()], bonus * 805 / 1024);
    update_continuation_stats(ss, p, q, bonus * 896 / 1024);
    StatEntry& pawn_entry = s.node_tables.pawn_structure(pos.current_state()->pawn_key)[p][q];
    // Penalties weigh less than rewards here: 1,024 becomes 905, but -1,024 becomes -505.
    shared_bounded_update<8192>(pawn_entry, bonus > 0 ? bonus * 905 / 1024 : bonus * 505 / 1024);
}

// Rewards the best move and penalises the listed quiets and captures that were tried. All lookups
// read the board as it stands before those moves, so pos must be back at the node itself.
void update_node_stats(const Position& pos, SearchStackEntry* ss, Searcher& s, PackedMove best_move,
                       Square previous_square, const PackedMove* quiets, int quiet_count,
                       const PackedMove* captures, int capture_count, int depth, PackedMove table_move,
                       int moves_seen) {
    // Depth 5 gives 499, and from depth 14 the cap of 1,515 holds. The bonus grows if the table
    // had already named this move.
    const int bonus =
        std::min(116 * depth - 81, 1515) + (best_move == table_move ? 347 : 0) + (ss - 1)->history_score / 32;
    // The cap of 2,446 is reached at depth 4. With 10 moves seen the malus there is 2,446 - 170 =
    // 2,276.
    const int malus = std::min(848 * depth - 207, 2446) - 17 * moves_seen;

    auto capture_entry = [&](PackedMove m) -> StatEntry& {
        return s.capture_stats[pos.piece_on(m.from())][m.to()][type_of(pos.piece_on(m.to()))];
    };

    if (pos.is_capture_stage(best_move)) {
        bounded_update<capture_bound>(capture_entry(best_move), bonus * 1395 / 1024);
    } else {
        update_quiet_stats(pos, ss, s, best_move, bonus * 910 / 1024);
        const int m = malus * 1085 / 1024;
        for (int k = 1; k <= quiet_count; ++k) {
            // The first five quiets take the full malus, later ones about 5/k of it: half for the
            // tenth, a quarter for the twentieth.
            const int v = k <= 5 ? -m : ((k - 5) * m) / k - m;
            update_quiet_stats(pos, ss, s, quiets[k - 1], v);
        }
    }

    // The opponent's last move is penalised as well if it captured nothing and was the first move
    // tried there, or the second when that ply had a table hit. Passing ss - 1 makes the update
    // count plies back from that move.
    if (previous_square != no_square && (ss - 1)->moves_seen == 1 + int((ss - 1)->table_hit) &&
        !pos.captured_piece())
        update_continuation_stats(ss - 1, pos.piece_on(previous_square), previous_square,
                                  malus * -602 / 1024);

    // Captures that were tried lose credit whether the best move was quiet or a capture.
    for (int i = 0; i < capture_count; ++i)
        bounded_update<capture_bound>(capture_entry(captures[i]), malus * -1448 / 1024);
}

// Writes the same entries that eval_correction_sum reads, so the keys, columns and stack offsets
// of the two must stay in step.
void update_correction_stats(const Position& pos, SearchStackEntry* ss, Searcher& s, int bonus) {
    const StateInfo& st = *pos.current_state();
    const Colour us = pos.side_to_move();
    shared_bounded_update<correction_bound, false>(
        s.node_tables.correction(st.pawn_key).values[us][pawn_correction], bonus);
    shared_bounded_update<correction_bound, false>(
        s.node_tables.correction(st.minor_piece_key).values[us][minor_correction], bonus * 156 / 128);
    shared_bounded_update<correction_bound, false>(
        s.node_tables.correction(st.non_pawn_key[white]).values[us][white_correction], bonus * 178 / 128);
    shared_bounded_update<correction_bound, false>(
        s.node_tables.correction(st.non_pawn_key[black]).values[us][black_correction], bonus * 178 / 128);
    const PackedMove previous = (ss - 1)->played_move;
    if (previous.is_ok()) {
        const Square q = previous.to();
        // The previous move is already on the board, so its piece stands on the target square. It
        // indexes the tables set by the moves two and four plies back.
        const Piece p = pos.piece_on(q);
        bounded_update<correction_bound, false>((*(ss - 2)->continuation_correction_table)[p][q],
                                                bonus * 127 / 128);
        bounded_update<correction_bound, false>((*(ss - 4)->continuation_correction_table)[p][q],
                                                bonus * 59 / 128);
    }
}

int eval_correction_sum(const Searcher& s, const Position& pos, const SearchStackEntry* ss) {
    const StateInfo& st = *pos.current_state();
    const Colour us = pos.side_to_move();
    const int pawn_value = shared_read(s.node_tables.correction(st.pawn_key).values[us][pawn_correction]);
    const int minor_value =
        shared_read(s.node_tables.correction(st.minor_piece_key).values[us][minor_correction]);
    const int white_value =
        shared_read(s.node_tables.correction(st.non_pawn_key[white]).values[us][white_correction]);
    const int black_value =
        shared_read(s.node_tables.correction(st.non_pawn_key[black]).values[us][black_correction]);
    // Without a previous move this stands in for the product below: 62,728 is 7,841 x 8, as if the
    // two entries added up to 8.
    int cc = 62728;
    const PackedMove previous = (ss - 1)->played_move;
    if (previous.is_ok()) {
        const Square q = previous.to();
        const Piece p = pos.piece_on(q);
        cc = 7841 * ((*(ss - 2)->continuation_correction_table)[p][q] +
                     (*(ss - 4)->continuation_correction_table)[p][q]);
    }
    // A weighted sum that is not yet in score units; the quiescence search divides it by 131,072.
    return 10347 * pawn_value + 8821 * minor_value + 11665 * (white_value + black_value) + cc;
}

}  // namespace kelno
