// Move generators. Each appends PackedMoves from the given start of a caller-owned buffer
// of max_moves entries (written without a bound check) and returns the end. The order in
// which moves are written is fixed: the move picker hands out equal-scored moves in that
// order and the legal list becomes the initial root move order.
#pragma once

#include <cstddef>

#include "kelno/search/position.h"
#include "kelno/search/types.h"

namespace kelno {

inline constexpr int max_moves = 256;

// Capture-stage moves (captures, queen promotions, en passant); not in check.
PackedMove* generate_capture_moves(const Position& pos, PackedMove* list);
// Quiet moves (under-promotion pushes and castling included); not in check.
PackedMove* generate_quiet_moves(const Position& pos, PackedMove* list);
// Pseudo-legal answers to a check.
PackedMove* generate_evasion_moves(const Position& pos, PackedMove* list);
// Every pseudo-legal move of a side not in check.
PackedMove* generate_pseudo_legal_moves(const Position& pos, PackedMove* list);
// Every legal move; callable in any position.
PackedMove* generate_legal_moves(const Position& pos, PackedMove* list);

// The number of moves generate_legal_moves would write, counted without writing them.
int count_legal_moves(const Position& pos);

// The queens of colour C, ascending, each with its destinations in target, ascending.
template <Colour C>
PackedMove* generate_queen_moves(const Position& pos, PackedMove* list, Bitboard target);

// The legal moves of a position, generated once.
class MoveList {
  public:
    explicit MoveList(const Position& pos) : end_(generate_legal_moves(pos, moves_)) {}
    const PackedMove* begin() const { return moves_; }
    const PackedMove* end() const { return end_; }
    std::size_t size() const { return std::size_t(end_ - moves_); }
    bool contains(PackedMove m) const {
        for (PackedMove x : *this)
            if (x == m) return true;
        return false;
    }

  private:
    PackedMove moves_[max_moves];
    PackedMove* end_;
};

}  // namespace kelno
