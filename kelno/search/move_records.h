// What one move changes, recorded by Position::make_move for the evaluation networks:
// which pieces moved (PieceChangeRecord) and which attack relations between pieces were
// added or removed (ThreatChangeRecord).
#pragma once

#include <array>
#include <cstdint>

#include "kelno/search/types.h"

namespace kelno {

struct PieceChangeRecord {
    std::uint8_t piece;           // the moving piece
    std::uint8_t from;            // its origin
    std::uint8_t to;              // its destination; 64 when it does not arrive (promotion)
    std::uint8_t removed_square;  // piece taken off besides the mover's origin; 64 for none
    std::uint8_t added_square;    // piece put on besides the mover's destination; 64 for none
    std::uint8_t removed_piece;   // unwritten when removed_square is 64
    std::uint8_t added_piece;     // unwritten when added_square is 64
};

// One attack relation: bits 0-7 attacker's square, 8-15 attacked square, 16-19 attacked
// piece, 20-23 attacking piece, 31 set when the move adds the relation.
using ThreatWord = std::uint32_t;

constexpr ThreatWord make_threat_word(Square from, Square to, Piece attacked, Piece attacker, bool added) {
    return ThreatWord(from) | ThreatWord(to) << 8 | ThreatWord(attacked) << 16 | ThreatWord(attacker) << 20 |
           (added ? 0x80000000u : 0u);
}

struct ThreatChangeRecord {
    static constexpr std::size_t capacity = 96;

    std::array<ThreatWord, capacity> words;
    std::uint64_t count;  // words written; the caller sets it to 0 before the move
    std::uint8_t mover;
    std::uint8_t king_from;
    std::uint8_t king_to;
    Bitboard added_targets;    // attacked squares of all relations added
    Bitboard added_attackers;  // attacking squares of all relations added
    // Set when a move needed more than `capacity` words: the words kept are incomplete, so
    // the consumer must rebuild its threat state from the position instead of updating it.
    bool overflowed;

    void append(ThreatWord w) {
        if (count < capacity)
            words[count++] = w;
        else
            overflowed = true;
    }
};

}  // namespace kelno
