/*
 * Feeds a search node one move per next_move() call, resuming from stage_ and cur_ and looping
 * through setup stages until a move is found or none is left. One array, moves_, serves the stages
 * in turn: in the main search, rejected captures gather at its front up to end_bad_captures_, and
 * quiets start at end_captures_. Setup stages generate into a local buffer, then copy, score and
 * sort, and select() walks [cur_, end_), passing over the table move. The position must be back at
 * the node's own state for each call, because generation and exchange tests read it lazily.
 */
#include "kelno/search/move_orderer.h"

#include <climits>
#include <utility>

#include "kelno/search/movegen.h"

namespace kelno {

namespace {

OrderingStage operator+(OrderingStage s, int n) { return OrderingStage(int(s) + n); }

}  // namespace

// Grows a sorted prefix that ends at sorted_end. With limit 0, scores 5, -3, 9 become 9, 5, -3:
// the 9 is lifted out, -3 takes its slot, 5 shifts right and 9 goes in front.
void partial_insertion_sort(ScoredMove* begin, ScoredMove* end, int limit) {
    for (ScoredMove *sorted_end = begin, *p = begin + 1; p < end; ++p) {
        if (p->score < limit) continue;
        // The copy has to come first, since the next line overwrites *p with the first unsorted
        // entry to open a slot behind the prefix.
        const ScoredMove moving = *p;
        *p = *++sorted_end;
        ScoredMove* q = sorted_end;
        // The strict comparison stops at an equal score, which keeps equal moves in their incoming
        // order.
        for (; q != begin && (q - 1)->score < moving.score; --q) *q = *(q - 1);
        *q = moving;
    }
}

MoveOrderer::MoveOrderer(const Position& pos, PackedMove table_move, int depth,
                         const SideMoveStats& side_move_stats, const EarlyPlyStats& early_ply_stats,
                         const CaptureStats& capture_stats, const PieceSquareStats* const* continuation,
                         const NumaNodeHistoryTables& node_tables, int ply)
    : pos_(pos),
      side_move_stats_(&side_move_stats),
      early_ply_stats_(&early_ply_stats),
      capture_stats_(capture_stats),
      continuation_(continuation),
      node_tables_(&node_tables),
      table_move_(table_move),
      depth_(depth),
      ply_(ply) {
    // These point into this object's own array, so a memberwise copy of an orderer would still
    // walk the array of the original.
    cur_ = end_ = end_bad_captures_ = end_captures_ = end_quiets_ = moves_;
    const bool usable = table_move && pos.is_pseudo_legal(table_move);
    // Check outranks depth: a node in check gets its evasions even at depth 0 or below, where it
    // would otherwise see captures alone.
    const OrderingStage first = pos.checkers() ? OrderingStage::evasion_tt_move
                                : depth > 0    ? OrderingStage::main_tt_move
                                               : OrderingStage::qsearch_tt_move;
    stage_ = first + (usable ? 0 : 1);
}

// The other statistics pointers stay null here. That works because the probcut stages reach
// neither score_evasions() nor score_quiets().
MoveOrderer::MoveOrderer(const Position& pos, PackedMove table_move, int threshold,
                         const CaptureStats& capture_stats)
    : pos_(pos), capture_stats_(capture_stats), table_move_(table_move), threshold_(threshold) {
    cur_ = end_ = end_bad_captures_ = end_captures_ = end_quiets_ = moves_;
    const bool usable = table_move && pos.is_capture_stage(table_move) && pos.is_pseudo_legal(table_move);
    stage_ = OrderingStage::probcut_tt_move + (usable ? 0 : 1);
}

void MoveOrderer::score_captures() {
    for (ScoredMove* m = cur_; m != end_; ++m) {
        const Square to = m->move.to();
        const Piece captured = pos_.piece_on(to);
        // good_captures divides this score by 18 to set its exchange margin, so rescaling it also
        // changes which captures count as good.
        m->score =
            capture_stats_[pos_.moved_piece(m->move)][to][type_of(captured)] + 7 * piece_value(captured);
    }
}

void MoveOrderer::score_evasions() {
    const Colour us = pos_.side_to_move();
    for (ScoredMove* m = cur_; m != end_; ++m) {
        if (pos_.is_capture_stage(m->move)) {
            // The 2^28 offset puts captures ahead of quiet evasions as long as history sums stay
            // well below it.
            m->score = piece_value(pos_.piece_on(m->move.to())) + (1 << 28);
        } else {
            // Evasions are also ordered in quiescence, where only element 0 of continuation_ is
            // filled, so no deeper element may be read here.
            m->score = (*side_move_stats_)[us][m->move.raw()] +
                       (*continuation_[0])[pos_.moved_piece(m->move)][m->move.to()];
        }
    }
}

// Writes behind the captures and returns the new end, so capture_init must have set end_captures_
// before this runs.
ScoredMove* MoveOrderer::score_quiets(const PackedMove* begin, const PackedMove* end) {
    const Colour us = pos_.side_to_move(), them = ~us;
    const Bitboard occupied = pos_.pieces();
    auto attacks_of = [&](PieceType pt) {
        Bitboard a = 0;
        for (Bitboard b = pos_.pieces(them, pt); b;) a |= piece_attacks(pt, pop_lsb(b), occupied);
        return a;
    };
    const Bitboard pawn_threats = them == white ? pawn_attacks_of_set<white>(pos_.pieces(them, pawn))
                                                : pawn_attacks_of_set<black>(pos_.pieces(them, pawn));
    // The sets are cumulative: a rook is measured against squares hit by pawns, knights or
    // bishops, a queen against those hit by rooks as well.
    const Bitboard minor_threats = pawn_threats | attacks_of(knight) | attacks_of(bishop);
    const Bitboard rook_threats = minor_threats | attacks_of(rook);
    const Bitboard queen_threats = rook_threats | attacks_of(queen);
    const Bitboard threats_by_type[8] = {
        0, 0, pawn_threats, pawn_threats, minor_threats, rook_threats, queen_threats, 0};

    const PieceSquareStats& pawn_structure = node_tables_->pawn_structure(pos_.current_state()->pawn_key);
    ScoredMove* out = end_captures_;
    for (const PackedMove* it = begin; it != end; ++it, ++out) {
        const PackedMove m = *it;
        const Square from = m.from(), to = m.to();
        const Piece p = pos_.piece_on(from);
        const PieceType pt = type_of(p);
        int score = 2 * (*side_move_stats_)[us][m.raw()] + 2 * shared_read(pawn_structure[p][to]);
        for (int k : {0, 1, 2, 3, 5}) score += (*continuation_[k])[p][to];
        if ((pos_.check_squares(pt) & square_bb(to)) && pos_.exchange_at_least(m, -75)) score += 16384;
        const Bitboard threats = threats_by_type[pt];
        // The target is tested first, so a move from one threatened square to another takes the
        // penalty and gets no bonus for escaping.
        if (threats & square_bb(to))
            score -= 19 * piece_type_values[pt];
        else if (threats & square_bb(from))
            score += 20 * piece_type_values[pt];
        // The weight fades with ply: an entry of 600 adds 4800 at ply 0 but 960 at ply 4. The test
        // also keeps larger plies from indexing the table.
        if (ply_ <= 4) score += (*early_ply_stats_)[ply_][m.raw()] * 8 / (ply_ + 1);
        *out = {m, score};
    }
    return out;
}

// accept() takes no argument: it judges *cur_ and may swap entries. It is not asked about the
// table move, which therefore never lands among the bad captures. Stepping cur_ past the returned
// move lets the next call resume behind it.
template <class Accept>
PackedMove MoveOrderer::select(Accept accept) {
    for (; cur_ < end_; ++cur_)
        if (cur_->move != table_move_ && accept()) return (cur_++)->move;
    return PackedMove::none();
}

PackedMove MoveOrderer::next_move() {
    while (true) {
        switch (stage_) {
            case OrderingStage::main_tt_move:
            case OrderingStage::evasion_tt_move:
            case OrderingStage::probcut_tt_move:
            case OrderingStage::qsearch_tt_move:
                stage_ = stage_ + 1;
                return table_move_;

            case OrderingStage::capture_init:
            case OrderingStage::probcut_init:
            case OrderingStage::qcapture_init: {
                PackedMove generated[max_moves];
                const PackedMove* end = generate_capture_moves(pos_, generated);
                cur_ = end_bad_captures_ = moves_;
                end_ = moves_;
                for (const PackedMove* m = generated; m != end; ++m) (end_++)->move = *m;
                end_captures_ = end_quiets_ = end_;
                score_captures();
                partial_insertion_sort(cur_, end_, INT_MIN);
                stage_ = stage_ + 1;
                break;
            }

            case OrderingStage::good_captures: {
                const PackedMove m = select([&] {
                    // A high score buys tolerance: 1800 accepts a loss of up to 100, while -1800
                    // demands a gain of at least 100.
                    if (pos_.exchange_at_least(cur_->move, -(cur_->score / 18))) return true;
                    // end_bad_captures_ never overtakes cur_, so the swap only displaces entries
                    // already dealt with, and bad captures keep their sorted order.
                    std::swap(*end_bad_captures_++, *cur_);
                    return false;
                });
                if (m) return m;
                stage_ = OrderingStage::quiet_init;
                break;
            }

            case OrderingStage::quiet_init:
                if (!skip_quiets_) {
                    PackedMove generated[max_moves];
                    const PackedMove* end = generate_quiet_moves(pos_, generated);
                    cur_ = end_captures_;
                    end_ = end_quiets_ = score_quiets(generated, end);
                    // Deeper nodes sort more of the list: depth 2 orders scores from -7120 up, and
                    // the rest stay unordered behind them.
                    partial_insertion_sort(cur_, end_, -3560 * depth_);
                    stage_ = OrderingStage::good_quiets;
                } else {
                    cur_ = moves_;
                    end_ = end_bad_captures_;
                    stage_ = OrderingStage::bad_captures;
                }
                break;

            case OrderingStage::good_quiets:
                if (!skip_quiets_) {
                    // A low score does not end the scan, because entries below the sort limit are
                    // unordered and a good quiet may follow.
                    const PackedMove m = select([&] { return cur_->score > -14000; });
                    if (m) return m;
                }
                cur_ = moves_;
                end_ = end_bad_captures_;
                stage_ = OrderingStage::bad_captures;
                break;

            case OrderingStage::bad_captures: {
                const PackedMove m = select([] { return true; });
                if (m) return m;
                // Walks the same quiets a second time. The opposite score test in bad_quiets
                // yields just those passed over before, so none is returned twice.
                cur_ = end_captures_;
                end_ = end_quiets_;
                stage_ = OrderingStage::bad_quiets;
                break;
            }

            case OrderingStage::bad_quiets:
                if (skip_quiets_) return PackedMove::none();
                return select([&] { return cur_->score <= -14000; });

            case OrderingStage::evasion_init: {
                PackedMove generated[max_moves];
                const PackedMove* end = generate_evasion_moves(pos_, generated);
                cur_ = end_ = moves_;
                for (const PackedMove* m = generated; m != end; ++m) (end_++)->move = *m;
                score_evasions();
                partial_insertion_sort(cur_, end_, INT_MIN);
                stage_ = OrderingStage::evasions;
                break;
            }

            case OrderingStage::evasions:
            case OrderingStage::qcaptures:
                return select([] { return true; });

            case OrderingStage::probcut_captures:
                return select([&] { return pos_.exchange_at_least(cur_->move, threshold_); });
        }
    }
}

}  // namespace kelno
