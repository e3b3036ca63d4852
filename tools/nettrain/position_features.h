// What the trainer sees of a training position: for each perspective (side to move first)
// the rows of the shared feature transformer that are active (piece-square rows shared by
// every king bucket, and the row of the own king's bucket), the PSQT rows of the real
// piece-square features, the layer-stack bucket, and the material that scales the value.
// Written from the network's feature definition, independently of the engine's code.
#pragma once

#include <cstdint>

#include "tools/nettrain/training_data.h"

namespace Kelno::Training {

struct PerspectiveFeatures {
    int count = 0;                   // pieces on the board
    std::uint16_t shared[33];        // shared rows: one per piece, then the own king's bucket row
    std::uint16_t piece_square[32];  // real piece-square feature indices (0..22527)
};

struct PositionFeatures {
    PerspectiveFeatures view[2];  // side to move, then the other side
    int bucket = 0;               // layer stack and PSQT bucket: (pieces - 1) / 4
    int material = 0;             // 534 x pawns + non-pawn material of both sides
    int halfmove_clock = 0;
};

// Fails (returns false) for a record without exactly one king per side.
bool extract_features(const TrainingPosition& position, PositionFeatures* out);

// The material of the side to move less the other side's, as the judge counts it when it
// chooses between its networks: pawns 208, the other pieces at their non-pawn values.
int material_balance(const TrainingPosition& position);

}  // namespace Kelno::Training
