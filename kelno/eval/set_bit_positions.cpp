/*
 * Fills, at compile time, a table that turns a byte mask into bit positions.
 */
#include "kelno/eval/set_bit_positions.h"

namespace Kelno::Eval::NNUE {
namespace {

constexpr SetBitPositions build() {
    SetBitPositions t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned n = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (b & (1u << bit)) t.rows[b][n++] = static_cast<std::uint16_t>(bit);
    }
    return t;
}

}  // namespace

// The header's extern declaration gives this constexpr object external linkage, which other
// translation units need to link to it.
constexpr SetBitPositions kSetBitPositions = build();

}  // namespace Kelno::Eval::NNUE
