// Row b lists the positions (0..7) of the set bits of byte b in ascending order, padded with
// zeros. Plain data, so that vector code compiled for other instruction sets indexes it
// without calling shared inline helpers.
#pragma once

#include <cstdint>

namespace Kelno::Eval::NNUE {

struct SetBitPositions {
    alignas(64) std::uint16_t rows[256][8];
};

extern const SetBitPositions kSetBitPositions;

}  // namespace Kelno::Eval::NNUE
