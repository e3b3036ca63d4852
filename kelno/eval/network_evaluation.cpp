// One network's verdict on a position: accumulators brought up to date, transformed into
// bytes, run through the layer stack of the position's bucket, and the PSQT term beside it.
#include "kelno/eval/accumulators.h"
#include "kelno/eval/layer_stack.h"
#include "kelno/eval/network.h"

namespace Kelno::Eval::NNUE {
namespace {

// The pieces of both colours, kings included, select one of eight buckets.
std::uint32_t bucket_of(const kelno::Position& pos) {
    // Integer division: the two kings alone give (2 - 1) / 4 = 0, five pieces give 1, a full board
    // of 32 gives 31 / 4 = 7, the last stack.
    const int n = pos.piece_count(kelno::white) + pos.piece_count(kelno::black);
    return static_cast<std::uint32_t>((n - 1) / 4);
}

template <std::uint32_t L>
void update(const Network<L>& network, const kelno::Position& pos, PlyAccumulators& accumulators,
            RefreshCacheEntry<L> (&cache)[64][2]) {
    // Settled at compile time from the width, so each instantiation contains only the call that
    // belongs to its own network.
    if constexpr (Architecture<L>::has_threats)
        accumulators.update_big_network(pos, network, cache);
    else
        accumulators.update_small_network(pos, network, cache);
}

// The top entry's accumulators after the update: the transform input and the PSQT sources.
template <std::uint32_t L>
struct TopAccumulators {
    // Both pointers are borrowed from the accumulators passed in and must be used before those
    // change again.
    const Accumulator<L>* piece_square;
    const Accumulator<kBigWidth>* threats;  // null for the small network
};

// With all threat weights zero the threat accumulation and PSQT values are zero: leaving
// them out of the sums changes nothing.
template <std::uint32_t L>
TopAccumulators<L> top_accumulators(const Network<L>& network, PlyAccumulators& accumulators) {
    // The threats pointer starts out null, and the two functions below take null to mean that
    // there is no threat part to add.
    TopAccumulators<L> top{&piece_square_accumulator<L>(accumulators.top_piece_square()), nullptr};
    if constexpr (Architecture<L>::has_threats)
        if (!network.threat_weights_zero) top.threats = &accumulators.top_threat().threats;
    return top;
}

// Half of the difference is not taken here: the result is the side to move's value minus the
// opponent's, divided by 32. Unsigned arithmetic makes an overflow wrap instead of being
// undefined. With 100 for us and 164 for them the difference wraps to 4294967232, reads as -64
// once signed, and gives -2.
template <std::uint32_t L>
std::int32_t psqt_term(const TopAccumulators<L>& top, int us, int them, std::uint32_t bucket) {
    // 32-bit sums throughout, as the accumulators keep them.
    std::uint32_t diff = static_cast<std::uint32_t>(top.piece_square->psqt_values[us][bucket]) -
                         static_cast<std::uint32_t>(top.piece_square->psqt_values[them][bucket]);
    if (top.threats != nullptr)
        diff += static_cast<std::uint32_t>(top.threats->psqt_values[us][bucket]) -
                static_cast<std::uint32_t>(top.threats->psqt_values[them][bucket]);
    // The cast must come before the division: dividing the unsigned value would turn a small
    // negative difference into a huge positive one. The signed division rounds toward zero, so -33
    // gives -1.
    return static_cast<std::int32_t>(diff) / 32;
}

template <std::uint32_t L>
void transform(const TopAccumulators<L>& top, int us, int them, std::uint8_t* out) {
    // The side to move goes first and the opponent second, so swapping us and them yields a
    // different input for the same board.
    TransformInput in{{top.piece_square->accumulation[us], top.piece_square->accumulation[them]},
                      {nullptr, nullptr},
                      L,
                      Architecture<L>::clamp_bound};
    if (top.threats != nullptr) {
        in.second[0] = top.threats->accumulation[us];
        in.second[1] = top.threats->accumulation[them];
    }
    active_kernels().transform_features(in, out);
}

}  // namespace

template <std::uint32_t L>
NetworkOutput Network<L>::evaluate(const kelno::Position& pos, PlyAccumulators& accumulators,
                                   RefreshCacheEntry<L> (&cache)[64][2]) const {
    // Must come before top_accumulators, whose pointers are read as finished values from here on.
    update(*this, pos, accumulators, cache);
    const int us = pos.side_to_move();
    // Flips 0 to 1 and 1 to 0, the two colour indices of the accumulator arrays.
    const int them = us ^ 1;
    const std::uint32_t bucket = bucket_of(pos);
    const TopAccumulators<L> top = top_accumulators<L>(*this, accumulators);

    alignas(64) std::uint8_t transformed[L];
    transform(top, us, them, transformed);
    const std::int32_t positional =
        propagate_layer_stack(stacks[bucket], transformed, thread_layer_scratch<L>(), active_kernels());
    // The two terms are returned separately; combining them is left to the caller.
    return {positional, psqt_term(top, us, them, bucket)};
}

template <std::uint32_t L>
NetworkTrace Network<L>::trace_evaluate(const kelno::Position& pos, PlyAccumulators& accumulators,
                                        RefreshCacheEntry<L> (&cache)[64][2]) const {
    update(*this, pos, accumulators, cache);
    const int us = pos.side_to_move();
    const int them = us ^ 1;
    const TopAccumulators<L> top = top_accumulators<L>(*this, accumulators);
    alignas(64) std::uint8_t transformed[L];
    // The transform does not depend on the bucket, so one run serves all the stacks in the loop
    // below; only the stack and the PSQT column change.
    transform(top, us, them, transformed);

    NetworkTrace trace{};
    trace.correct_bucket = bucket_of(pos);
    for (std::uint32_t b = 0; b < kLayerStacks; ++b) {
        trace.bucket_psqt[b] = psqt_term(top, us, them, b);
        trace.bucket_positional[b] =
            propagate_layer_stack(stacks[b], transformed, thread_layer_scratch<L>(), active_kernels());
    }
    return trace;
}

// The member templates are defined in this unit, so other units can link only to the widths
// instantiated here. A further width needs its own pair of lines.
template NetworkOutput Network<kBigWidth>::evaluate(const kelno::Position&, PlyAccumulators&,
                                                    RefreshCacheEntry<kBigWidth> (&)[64][2]) const;
template NetworkOutput Network<kSmallWidth>::evaluate(const kelno::Position&, PlyAccumulators&,
                                                      RefreshCacheEntry<kSmallWidth> (&)[64][2]) const;
template NetworkTrace Network<kBigWidth>::trace_evaluate(const kelno::Position&, PlyAccumulators&,
                                                         RefreshCacheEntry<kBigWidth> (&)[64][2]) const;
template NetworkTrace Network<kSmallWidth>::trace_evaluate(const kelno::Position&, PlyAccumulators&,
                                                           RefreshCacheEntry<kSmallWidth> (&)[64][2]) const;

}  // namespace Kelno::Eval::NNUE
