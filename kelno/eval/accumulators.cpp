/*
 * Keeps running sums of network weights per ply and per side's view, and brings the top ply up to
 * date only when an update is asked for. push_ply just marks a new entry stale and hands out
 * change records, which must be filled before the next update. An update walks down from the top
 * to the nearest computed entry and steps forward from it, or, if a record demands a rebuild
 * first, rebuilds the top and steps back. Piece-square sums are rebuilt through a cache kept per
 * king square and view, threat sums straight from the position.
 */
#include "kelno/eval/accumulators.h"

#include <cstring>

#include "kelno/eval/piece_square_features.h"
#include "kelno/eval/row_applier.h"
#include "kelno/eval/threat_features.h"

namespace Kelno::Eval::NNUE {
namespace {

using kelno::no_square;

// The two feature sets use different appliers: 16-bit for piece-square rows, 8-bit for threat
// rows, the latter at the big network's width only.
template <std::uint32_t L>
using PieceSquareApplier = RowApplier<std::int16_t, L>;
using ThreatApplier = RowApplier<std::int8_t, kBigWidth>;

// Sets one view of target to source plus the added rows minus the removed ones. The source must
// already be computed for that view. A backward step uses the same code with the two lists
// swapped.
template <std::uint32_t L>
void apply_piece_square(const Network<L>& network, Accumulator<L>& target, const Accumulator<L>& source,
                        int view, const PieceSquareIndexList& added, const PieceSquareIndexList& removed) {
    PieceSquareApplier<L> applier(target.accumulation[view], source.accumulation[view],
                                  target.psqt_values[view], source.psqt_values[view]);
    const auto& ft = network.transformer;
    for (FeatureIndex i : added) applier.add(ft.weights[i], ft.psqt_weights[i]);
    for (FeatureIndex i : removed) applier.sub(ft.weights[i], ft.psqt_weights[i]);
    applier.finish();
    target.computed[view] = true;
}

// Either the feature set asks for a rebuild for this view, or the record is flagged as overflowed
// and its list cannot be relied on. The step methods do not repeat this test; the walk in
// update_threat_side makes it for them.
bool threat_record_unusable(const kelno::ThreatChangeRecord& record, int view) {
    return ThreatFeatures::requires_refresh(record, view) || record.overflowed;
}

}  // namespace

// Puts each entry in the state of an empty board: the biases alone, with no piece recorded. The
// first refresh for a king square then adds every piece. The sums hold weights of the given
// networks, so the cache must be cleared again when the networks change.
void AccumulatorRefreshCache::clear(const Networks& networks) {
    for (int s = 0; s < 64; ++s)
        for (int view = 0; view < 2; ++view) {
            RefreshCacheEntry<kBigWidth>& b = big[s][view];
            std::memcpy(b.accumulation, networks.big.transformer.biases, sizeof b.accumulation);
            std::memset(b.psqt_values, 0, sizeof b.psqt_values);
            std::memset(b.pieces, 0, sizeof b.pieces);
            // The mask has to agree with the cleared pieces, since a refresh subtracts rows only
            // where it has a bit.
            b.occupied = 0;
            RefreshCacheEntry<kSmallWidth>& m = small[s][view];
            std::memcpy(m.accumulation, networks.small.transformer.biases, sizeof m.accumulation);
            std::memset(m.psqt_values, 0, sizeof m.psqt_values);
            std::memset(m.pieces, 0, sizeof m.pieces);
            m.occupied = 0;
        }
}

// Starts a stack of one stale entry, which the next update rebuilds from the position. The threat
// tracking chosen here holds until the next reset and decides whether push_ply hands out a threat
// record.
void PlyAccumulators::reset_to_root(bool track_threats) {
    track_threats_ = track_threats;
    for (int view = 0; view < 2; ++view) {
        piece_square_[0].big.computed[view] = false;
        piece_square_[0].small.computed[view] = false;
        threat_[0].threats.computed[view] = false;
    }
    // No move led to the root, and the walks below read records from index 1 up, so this one is
    // merely blanked.
    std::memset(&piece_square_[0].piece_change, 0, sizeof piece_square_[0].piece_change);
    std::memset(static_cast<void*>(&threat_[0].threat_change), 0, sizeof threat_[0].threat_change);
    size_ = 1;
}

// Opens the next ply's entry, stale in both views, and returns references into it for the caller
// to fill. The piece record still holds what an earlier line left there, so the caller must set it
// completely. The threat pointer is null when threats are not tracked.
PlyAccumulators::ChangeRecords PlyAccumulators::push_ply() {
    const std::uint64_t n = size_;
    for (int view = 0; view < 2; ++view) {
        piece_square_[n].big.computed[view] = false;
        piece_square_[n].small.computed[view] = false;
    }
    size_ = n + 1;
    if (!track_threats_) return {piece_square_[n].piece_change, nullptr};
    ThreatEntry& threat = threat_[n];
    threat.threats.computed[0] = threat.threats.computed[1] = false;
    // Just the count and the flag are reset; other fields, added_attackers among them, are left to
    // whoever fills the record.
    threat.threat_change.count = 0;
    threat.threat_change.overflowed = false;
    return {piece_square_[n].piece_change, &threat.threat_change};
}

// Updates both views of the top entry. With zero threat weights the threat entries stay stale and
// must not be relied on. Without tracking, threats are rebuilt at each call, as no computed flag
// is consulted there.
void PlyAccumulators::update_big_network(const kelno::Position& pos, const BigNetwork& network,
                                         AccumulatorRefreshCache::Part<kBigWidth>& cache) {
    if (network.threat_weights_zero) {
        // The threat accumulators would stay zero: nothing to bring up to date.
        update_piece_square_side(kelno::white, pos, network, cache);
        update_piece_square_side(kelno::black, pos, network, cache);
    } else if (!track_threats_) {
        // No records to step through: the top entry's threats rebuilt from the position.
        update_piece_square_side(kelno::white, pos, network, cache);
        refresh_threats(kelno::white, pos, network);
        update_piece_square_side(kelno::black, pos, network, cache);
        refresh_threats(kelno::black, pos, network);
    } else {
        update_piece_square_side(kelno::white, pos, network, cache);
        update_threat_side(kelno::white, pos, network);
        update_piece_square_side(kelno::black, pos, network, cache);
        update_threat_side(kelno::black, pos, network);
    }
}

// This network has no threat part, so the piece-square update is the whole work.
void PlyAccumulators::update_small_network(const kelno::Position& pos, const SmallNetwork& network,
                                           AccumulatorRefreshCache::Part<kSmallWidth>& cache) {
    update_piece_square_side(kelno::white, pos, network, cache);
    update_piece_square_side(kelno::black, pos, network, cache);
}

// ---- piece-square accumulators

template <std::uint32_t L>
void PlyAccumulators::update_piece_square_side(int view, const kelno::Position& pos,
                                               const Network<L>& network,
                                               AccumulatorRefreshCache::Part<L>& cache) {
    // One king square serves every step, because the walk stops at a record that asks for a
    // refresh and no step crosses it.
    const std::uint64_t top = size_ - 1;
    const int ksq = pos.king_square(kelno::Colour(view));
    auto computed = [&](std::uint64_t k) {
        return piece_square_accumulator<L>(piece_square_[k]).computed[view];
    };
    auto forward_from = [&](std::uint64_t j) {
        for (std::uint64_t k = j + 1; k <= top;) {
            const kelno::PieceChangeRecord& here = piece_square_[k].piece_change;
            // If a knight lands on e4 and the next move captures it there, its row would be added
            // and then subtracted, so both moves go in one pass. The no_square test keeps a record
            // without an arrival square from pairing with a following move that removes nothing.
            if (k + 1 <= top && here.to != no_square &&
                piece_square_[k + 1].piece_change.removed_square == here.to) {
                double_forward_step(k, view, ksq, network);
                k += 2;
            } else {
                forward_step(k, view, ksq, network);
                k += 1;
            }
        }
    };
    auto refresh_and_fill_back_to = [&](std::uint64_t k) {
        refresh_from_cache(view, pos, network, cache);
        // The test comes before the decrement: with top 4 and k 2 this fills entries 3 and 2.
        // Filling entry 2 undoes record 3, so record k, which may have asked for the refresh, is
        // not crossed. With k 0 the unsigned counter wraps only as the loop ends.
        for (std::uint64_t i = top; i-- > k;) backward_step(i, view, ksq, network);
    };

    if (size_ == 1) {
        if (!computed(0)) refresh_from_cache(view, pos, network, cache);
        return;
    }
    // The computed test comes first because a computed entry already includes its own move,
    // whatever its record says. If the top itself is computed, forward_from has nothing to do.
    for (std::uint64_t k = top; k >= 1; --k) {
        if (computed(k)) return forward_from(k);
        if (PieceSquareFeatures::requires_refresh(piece_square_[k].piece_change, view))
            return refresh_and_fill_back_to(k);
    }
    // If even the root is stale, the top is rebuilt and the entries below it are filled down to 0,
    // so that later lines sharing those plies can step forward from them.
    if (computed(0))
        forward_from(0);
    else
        refresh_and_fill_back_to(0);
}

// Rebuilds the top entry from the sums last cached for this king square and view. Only squares
// that differ from the cached board cost a row, so a refresh is cheap when the two boards are
// close. The cache entry is updated in place and then copied out.
template <std::uint32_t L>
void PlyAccumulators::refresh_from_cache(int view, const kelno::Position& pos, const Network<L>& network,
                                         AccumulatorRefreshCache::Part<L>& cache) {
    const int ksq = pos.king_square(kelno::Colour(view));
    RefreshCacheEntry<L>& e = cache[ksq][view];
    const auto& board = pos.board();
    kelno::Bitboard changed = 0;
    for (int s = 0; s < 64; ++s)
        if (board[s] != e.pieces[s]) changed |= kelno::Bitboard{1} << s;

    {
        // Applied square by square, so no list bounds the number of changes.
        PieceSquareApplier<L> applier(e.accumulation, e.accumulation, e.psqt_values, e.psqt_values);
        const auto& ft = network.transformer;
        // Old pieces go out first, read from the cached board; the next loop brings in the new
        // ones from the position. A square where a rook has replaced a knight is in both loops:
        // the knight's row is subtracted, the rook's added.
        for (kelno::Bitboard b = changed & e.occupied; b;) {
            const kelno::Square s = kelno::pop_lsb(b);
            const FeatureIndex i = PieceSquareFeatures::make_index(view, s, e.pieces[s], ksq);
            applier.sub(ft.weights[i], ft.psqt_weights[i]);
        }
        for (kelno::Bitboard b = changed & pos.pieces(); b;) {
            const kelno::Square s = kelno::pop_lsb(b);
            const FeatureIndex i = PieceSquareFeatures::make_index(view, s, board[s], ksq);
            applier.add(ft.weights[i], ft.psqt_weights[i]);
        }
    }
    // The cached board may change only now, since the subtractions above had to look up the old
    // pieces.
    for (int s = 0; s < 64; ++s) e.pieces[s] = board[s];
    e.occupied = pos.pieces();

    Accumulator<L>& acc = piece_square_accumulator<L>(piece_square_[size_ - 1]);
    std::memcpy(acc.accumulation[view], e.accumulation, sizeof e.accumulation);
    std::memcpy(acc.psqt_values[view], e.psqt_values, sizeof e.psqt_values);
    acc.computed[view] = true;
}

// Needs entry k - 1 computed for this view, and so k of at least 1.
template <std::uint32_t L>
void PlyAccumulators::forward_step(std::uint64_t k, int view, int ksq, const Network<L>& network) {
    PieceSquareIndexList removed, added;
    PieceSquareFeatures::append_changed(view, ksq, piece_square_[k].piece_change, removed, added);
    apply_piece_square(network, piece_square_accumulator<L>(piece_square_[k]),
                       piece_square_accumulator<L>(piece_square_[k - 1]), view, added, removed);
}

// Goes from entry k - 1 straight to k + 1. Entry k is not written and stays stale; its record is
// kept, so a later walk can still compute it.
template <std::uint32_t L>
void PlyAccumulators::double_forward_step(std::uint64_t k, int view, int ksq, const Network<L>& network) {
    // Move k's arrival on X and move k + 1's capture on X cancel.
    kelno::PieceChangeRecord first = piece_square_[k].piece_change;
    kelno::PieceChangeRecord second = piece_square_[k + 1].piece_change;
    // Only the local copies are edited, because the stored records must still serve single and
    // backward steps. Both moves then append to the same two lists.
    first.to = no_square;
    second.removed_square = no_square;
    PieceSquareIndexList removed, added;
    PieceSquareFeatures::append_changed(view, ksq, first, removed, added);
    PieceSquareFeatures::append_changed(view, ksq, second, removed, added);
    apply_piece_square(network, piece_square_accumulator<L>(piece_square_[k + 1]),
                       piece_square_accumulator<L>(piece_square_[k - 1]), view, added, removed);
}

// Needs entry k + 1 computed. The record read is that of move k + 1, the one that leads away from
// the entry being filled.
template <std::uint32_t L>
void PlyAccumulators::backward_step(std::uint64_t k, int view, int ksq, const Network<L>& network) {
    PieceSquareIndexList removed, added;
    PieceSquareFeatures::append_changed(view, ksq, piece_square_[k + 1].piece_change, removed, added);
    // Undoing the move: its removals come back, its additions go.
    apply_piece_square(network, piece_square_accumulator<L>(piece_square_[k]),
                       piece_square_accumulator<L>(piece_square_[k + 1]), view, removed, added);
}

// ---- threat accumulators (big network)

void PlyAccumulators::update_threat_side(int view, const kelno::Position& pos, const BigNetwork& network) {
    // The walk is that of update_piece_square_side, but on the threat entries' own computed flags,
    // so the two sums may resume from different plies.
    const std::uint64_t top = size_ - 1;
    const int ksq = pos.king_square(kelno::Colour(view));
    auto computed = [&](std::uint64_t k) { return threat_[k].threats.computed[view]; };
    auto forward_from = [&](std::uint64_t j) {
        for (std::uint64_t k = j + 1; k <= top;) {
            // The move after k captures on a square from which move k added an attacker. Not for a
            // capturing promotion: its record changes the piece on that square twice, and the
            // square-based filter would also drop the removals of the promoting pawn's own threats,
            // which do not cancel against anything of move k.
            const kelno::PieceChangeRecord* next =
                k + 1 <= top ? &piece_square_[k + 1].piece_change : nullptr;
            const std::uint8_t x =
                next != nullptr && next->to != no_square ? next->removed_square : no_square;
            // The square must be known to be real before it serves as a shift count. The mask then
            // tells whether move k recorded an added attacker on the square where the next move
            // captures.
            if (x != no_square && (threat_[k].threat_change.added_attackers >> x & 1)) {
                threat_double_forward_step(k, view, ksq, network);
                k += 2;
            } else {
                threat_forward_step(k, view, ksq, network);
                k += 1;
            }
        }
    };
    auto refresh_and_fill_back_to = [&](std::uint64_t k) {
        refresh_threats(view, pos, network);
        for (std::uint64_t i = top; i-- > k;) threat_backward_step(i, view, ksq, network);
    };

    if (size_ == 1) {
        if (!computed(0)) refresh_threats(view, pos, network);
        return;
    }
    for (std::uint64_t k = top; k >= 1; --k) {
        if (computed(k)) return forward_from(k);
        // A single unusable record costs one rebuild of the top; entries from k upward are then
        // filled backward, and those below k are left as they are.
        if (threat_record_unusable(threat_[k].threat_change, view)) return refresh_and_fill_back_to(k);
    }
    if (computed(0))
        forward_from(0);
    else
        refresh_and_fill_back_to(0);
}

// Sums the rows of all active threats, with no cache to start from. It starts at zero and not at
// the biases, which the piece-square sums already carry.
void PlyAccumulators::refresh_threats(int view, const kelno::Position& pos, const BigNetwork& network) {
    Accumulator<kBigWidth>& acc = threat_[size_ - 1].threats;
    static const std::int16_t zero_row[kBigWidth] = {};
    static const std::int32_t zero_psqt[kPsqtBuckets] = {};
    {
        ThreatApplier applier(acc.accumulation[view], zero_row, acc.psqt_values[view], zero_psqt);
        const auto& ft = network.transformer;
        ThreatFeatures::for_each_active(
            view, pos, [&](FeatureIndex i) { applier.add(ft.threat_weights[i], ft.threat_psqt_weights[i]); });
    }
    acc.computed[view] = true;
}

namespace {

// Applies a set of threat changes: forward (added rows in, removed out) or undone.
struct ThreatChangeSink {
    ThreatApplier& applier;
    const FeatureTransformer<kBigWidth>& ft;
    bool undo;
    void operator()(FeatureIndex i, bool added) const {
        // Forward, undo is false and an added threat is added. When undoing, an added threat gives
        // true != true and is subtracted, while a removed one gives false != true and comes back.
        if (added != undo)
            applier.add(ft.threat_weights[i], ft.threat_psqt_weights[i]);
        else
            applier.sub(ft.threat_weights[i], ft.threat_psqt_weights[i]);
    }
};

}  // namespace

// Needs entry k - 1 computed and a usable record k; the walk in update_threat_side sees to both.
void PlyAccumulators::threat_forward_step(std::uint64_t k, int view, int ksq, const BigNetwork& network) {
    Accumulator<kBigWidth>& target = threat_[k].threats;
    const Accumulator<kBigWidth>& source = threat_[k - 1].threats;
    {
        ThreatApplier applier(target.accumulation[view], source.accumulation[view], target.psqt_values[view],
                              source.psqt_values[view]);
        ThreatFeatures::for_each_changed(view, ksq, threat_[k].threat_change, nullptr, false,
                                         ThreatChangeSink{applier, network.transformer, false});
    }
    target.computed[view] = true;
}

void PlyAccumulators::threat_double_forward_step(std::uint64_t k, int view, int ksq,
                                                 const BigNetwork& network) {
    Accumulator<kBigWidth>& target = threat_[k + 1].threats;
    const Accumulator<kBigWidth>& source = threat_[k - 1].threats;
    // One filter serves both calls below, with true passed for move k and false for move k + 1. It
    // is made anew for each pair, so nothing carries over from another capture.
    RecaptureFilter filter;
    filter.capture_square = piece_square_[k + 1].piece_change.removed_square;
    {
        ThreatApplier applier(target.accumulation[view], source.accumulation[view], target.psqt_values[view],
                              source.psqt_values[view]);
        const ThreatChangeSink sink{applier, network.transformer, false};
        ThreatFeatures::for_each_changed(view, ksq, threat_[k].threat_change, &filter, true, sink);
        ThreatFeatures::for_each_changed(view, ksq, threat_[k + 1].threat_change, &filter, false, sink);
    }
    target.computed[view] = true;
}

// Fills entry k from k + 1 by running record k + 1 with undo set, so threats that move created are
// subtracted and those it ended are added back.
void PlyAccumulators::threat_backward_step(std::uint64_t k, int view, int ksq, const BigNetwork& network) {
    Accumulator<kBigWidth>& target = threat_[k].threats;
    const Accumulator<kBigWidth>& source = threat_[k + 1].threats;
    {
        ThreatApplier applier(target.accumulation[view], source.accumulation[view], target.psqt_values[view],
                              source.psqt_values[view]);
        ThreatFeatures::for_each_changed(view, ksq, threat_[k + 1].threat_change, nullptr, false,
                                         ThreatChangeSink{applier, network.transformer, true});
    }
    target.computed[view] = true;
}

// The template bodies are in this file, so code elsewhere can link only against the widths
// instantiated here. The steps and the cache refresh they call are instantiated along with them.
template void PlyAccumulators::update_piece_square_side<kBigWidth>(int, const kelno::Position&,
                                                                   const BigNetwork&,
                                                                   AccumulatorRefreshCache::Part<kBigWidth>&);
template void PlyAccumulators::update_piece_square_side<kSmallWidth>(
    int, const kelno::Position&, const SmallNetwork&, AccumulatorRefreshCache::Part<kSmallWidth>&);

}  // namespace Kelno::Eval::NNUE
