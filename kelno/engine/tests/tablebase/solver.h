// A retrograde solver for small endings, written for the tests: it indexes positions by
// the plain tuple of their squares (one square per piece, in the code's piece order, side
// to move on top), unlike the tables it checks, and finds the legal moves with the engine's
// move generator. It gives win/draw/loss and the distance to the next capture or pawn move.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kelno/search/position.h"
#include "kelno/search/types.h"

namespace tbtest {

using kelno::Piece;
using kelno::Square;

inline constexpr std::int16_t illegal_position = INT16_MIN;

// The pieces of a material code, the side written first as White, each side in code order.
std::vector<Piece> pieces_of_code(const std::string& code);

struct SolvedSet {
    std::string code;
    std::vector<Piece> pieces;
    int count = 0;
    // Per node (side to move x 64^count + square tuple): 0 draw, +d a win whose next capture
    // or pawn move comes d plies on, -d such a loss, or illegal_position.
    std::vector<std::int16_t> values;
    int longest_win = 0;

    std::size_t node(int side_to_move, const Square* squares) const;
    std::int16_t value(int side_to_move, const Square* squares) const {
        return values[node(side_to_move, squares)];
    }
    std::size_t node_count() const { return values.size(); }
    // The squares and side to move of a node.
    int decode(std::size_t node, Square* squares) const;
};

class Solver {
  public:
    // Solves a set whose conversions (captures, promotions) lead only to sets solved
    // before or to the bare kings. Throws when a win needs more than 100 plies to its next
    // zeroing move (the 50-move rule would change its value; no such set is solved here).
    const SolvedSet& solve(const std::string& code);
    const SolvedSet& set(const std::string& code) const { return sets_.at(code); }

    // Win/draw/loss (-2, 0, 2) of the side to move on any board of solved material.
    int wdl_of(int count, const Piece* pieces, const Square* squares, int side_to_move) const;

  private:
    std::map<std::string, SolvedSet> sets_;
};

// A position for the engine, set on a board that holds only the given pieces.
class PlacedPosition {
  public:
    PlacedPosition();
    kelno::Position& set(int count, const Piece* pieces, const Square* squares, int side_to_move);
    kelno::Position& position(int side_to_move) { return pos_[side_to_move]; }
    void clear(int side_to_move);

  private:
    kelno::Position pos_[2];
    kelno::StateInfo state_[2];
    int placed_[2] = {0, 0};
    Square squares_[2][8];
};

}  // namespace tbtest
