// Fixed-capacity lists of feature indices: no allocation on the evaluation path.
#pragma once

#include <cstdint>

namespace Kelno::Eval::NNUE {

using FeatureIndex = std::uint32_t;

template <std::uint32_t Capacity>
struct FeatureIndexList {
    static constexpr std::uint32_t capacity = Capacity;
    FeatureIndex values[Capacity];
    std::uint32_t count = 0;

    bool full() const { return count == Capacity; }
    // A full list takes nothing more: no position or move this program produces needs more room,
    // and a malformed one must not write past the list.
    void push(FeatureIndex index) {
        if (count < Capacity) values[count++] = index;
    }
    void clear() { count = 0; }
    const FeatureIndex* begin() const { return values; }
    const FeatureIndex* end() const { return values + count; }
};

// Piece-square changes of one move (at most two of each kind), or of a double step.
using PieceSquareIndexList = FeatureIndexList<32>;
// Threat indices of a position or of the changes of one or two moves.
using ThreatIndexList = FeatureIndexList<128>;

}  // namespace Kelno::Eval::NNUE
