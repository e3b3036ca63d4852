// What the trainer sees of a training position: for each perspective (side to move first)
// the rows of the shared feature transformer that are active (piece-square rows shared by
// every king bucket, and the row of the own king's bucket), the PSQT rows of the real
// piece-square features, the layer-stack bucket, and the material that scales the value; for
// the big network's threat features, the active threat features and the factor rows they sum
// (threat_numbering.h), each distinct row once with the number of threats that use it.
// Written from the network's feature definition, independently of the engine's code.
#pragma once

#include <cstdint>

#include "tools/netgen/threat_numbering.h"
#include "tools/nettrain/training_data.h"

namespace Kelno::Training {

struct PerspectiveFeatures {
    int count = 0;                   // pieces on the board
    std::uint16_t shared[33];        // shared rows: one per piece, then the own king's bucket row
    std::uint16_t piece_square[32];  // real piece-square feature indices (0..22527)
    // Threat features (when asked for): at most kMaxThreats, the first ones in the engine's
    // order (the perspective's colour first; pawns, knights .. king; squares ascending).
    static constexpr int kMaxThreats = 128;
    int threats = 0;
    std::uint32_t threat_index[kMaxThreats];
    int threat_rows = 0;  // distinct factor rows of those threats
    std::uint16_t threat_row[3 * kMaxThreats];
    std::uint8_t threat_uses[3 * kMaxThreats];  // how many of the threats sum each row
};

struct PositionFeatures {
    PerspectiveFeatures view[2];  // side to move, then the other side
    int bucket = 0;               // layer stack and PSQT bucket: (pieces - 1) / 4
    int material = 0;             // 534 x pawns + non-pawn material of both sides
    int halfmove_clock = 0;
};

// Fails (returns false) for a record without exactly one king per side. The threat features
// are found only with `threats` (they cost a move generation per perspective).
bool extract_features(const TrainingPosition& position, PositionFeatures* out, bool threats = false);

// The material of the side to move less the other side's, as the judge counts it when it
// chooses between its networks: pawns 208, the other pieces at their non-pawn values.
int material_balance(const TrainingPosition& position);

}  // namespace Kelno::Training
