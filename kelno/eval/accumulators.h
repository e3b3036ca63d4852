// Per-ply accumulators of the search line and the per-king-square refresh cache.
//
// A view's accumulator is the transformer biases plus the weight rows of the view's active
// features (plus, separately and without bias, the big network's threat rows). The search
// keeps one entry per ply and derives each from a neighbour through the move's change
// records, lazily: pushing a ply only opens an entry; evaluating brings the top entry up to date.
#pragma once

#include <cstdint>

#include "kelno/eval/architecture.h"
#include "kelno/eval/network.h"
#include "kelno/search/move_records.h"
#include "kelno/search/position.h"

namespace Kelno::Eval::NNUE {

template <std::uint32_t L>
struct Accumulator {
    alignas(64) std::int16_t accumulation[2][L];
    alignas(64) std::int32_t psqt_values[2][kPsqtBuckets];
    bool computed[2];
};

struct PieceSquareEntry {
    Accumulator<kBigWidth> big;
    Accumulator<kSmallWidth> small;
    kelno::PieceChangeRecord piece_change;
};

struct ThreatEntry {
    Accumulator<kBigWidth> threats;
    kelno::ThreatChangeRecord threat_change;
};

template <std::uint32_t L>
struct RefreshCacheEntry {
    alignas(64) std::int16_t accumulation[L];
    alignas(64) std::int32_t psqt_values[kPsqtBuckets];
    std::uint8_t pieces[64];
    kelno::Bitboard occupied;
};

// Per network, one entry per king square and view; used only while that view's king stands
// on that square. Plain data, kept from one search to the next.
struct AccumulatorRefreshCache {
    template <std::uint32_t L>
    using Part = RefreshCacheEntry<L>[64][2];

    Part<kBigWidth> big;
    Part<kSmallWidth> small;

    // Every entry back to the empty board: accumulation = that network's biases, the rest 0.
    void clear(const Networks& networks);

    template <std::uint32_t L>
    Part<L>& part();
};

template <>
inline AccumulatorRefreshCache::Part<kBigWidth>& AccumulatorRefreshCache::part<kBigWidth>() {
    return big;
}
template <>
inline AccumulatorRefreshCache::Part<kSmallWidth>& AccumulatorRefreshCache::part<kSmallWidth>() {
    return small;
}

class PlyAccumulators {
  public:
    static constexpr std::uint64_t capacity = 247;  // the root and 246 plies beyond it

    struct ChangeRecords {
        kelno::PieceChangeRecord& piece_change;
        kelno::ThreatChangeRecord* threat_change;  // null while threats are not tracked
    };

    // Nothing computed, one entry. Call at the start of every search. Without `track_threats`
    // the plies that follow leave the threat entries alone and hand out no threat record, and
    // the moves are made without one: for a big network whose threat weights are all zero
    // (Network::threat_weights_zero), which never reads the threat accumulators. A network
    // with threat weights still evaluates correctly then, rebuilding them at every evaluation.
    void reset_to_root(bool track_threats = true);
    bool tracks_threats() const { return track_threats_; }
    // Opens the next entry and returns its records for Position::make_move to fill.
    ChangeRecords push_ply();
    void pop_ply() { --size_; }

    PieceSquareEntry& top_piece_square() { return piece_square_[size_ - 1]; }
    ThreatEntry& top_threat() { return threat_[size_ - 1]; }
    std::uint64_t size() const { return size_; }
    PieceSquareEntry& piece_square_entry(std::uint64_t i) { return piece_square_[i]; }
    ThreatEntry& threat_entry(std::uint64_t i) { return threat_[i]; }

    // Bring the top entry of one network up to date for both views. For the big network, its
    // threat accumulators too unless the network's threat weights are all zero; they are
    // rebuilt from the position when threats are not tracked.
    void update_big_network(const kelno::Position& pos, const BigNetwork& network,
                            AccumulatorRefreshCache::Part<kBigWidth>& cache);
    void update_small_network(const kelno::Position& pos, const SmallNetwork& network,
                              AccumulatorRefreshCache::Part<kSmallWidth>& cache);

    // One view's update (exposed for tests of the walk).
    template <std::uint32_t L>
    void update_piece_square_side(int view, const kelno::Position& pos, const Network<L>& network,
                                  AccumulatorRefreshCache::Part<L>& cache);
    void update_threat_side(int view, const kelno::Position& pos, const BigNetwork& network);

  private:
    template <std::uint32_t L>
    void refresh_from_cache(int view, const kelno::Position& pos, const Network<L>& network,
                            AccumulatorRefreshCache::Part<L>& cache);
    template <std::uint32_t L>
    void forward_step(std::uint64_t k, int view, int ksq, const Network<L>& network);
    template <std::uint32_t L>
    void double_forward_step(std::uint64_t k, int view, int ksq, const Network<L>& network);
    template <std::uint32_t L>
    void backward_step(std::uint64_t k, int view, int ksq, const Network<L>& network);

    void refresh_threats(int view, const kelno::Position& pos, const BigNetwork& network);
    void threat_forward_step(std::uint64_t k, int view, int ksq, const BigNetwork& network);
    void threat_double_forward_step(std::uint64_t k, int view, int ksq, const BigNetwork& network);
    void threat_backward_step(std::uint64_t k, int view, int ksq, const BigNetwork& network);

    PieceSquareEntry piece_square_[capacity];
    ThreatEntry threat_[capacity];
    std::uint64_t size_ = 1;
    bool track_threats_ = true;
};

// The accumulator of one network within a piece-square entry.
template <std::uint32_t L>
Accumulator<L>& piece_square_accumulator(PieceSquareEntry& entry);
template <>
inline Accumulator<kBigWidth>& piece_square_accumulator<kBigWidth>(PieceSquareEntry& entry) {
    return entry.big;
}
template <>
inline Accumulator<kSmallWidth>& piece_square_accumulator<kSmallWidth>(PieceSquareEntry& entry) {
    return entry.small;
}

}  // namespace Kelno::Eval::NNUE
