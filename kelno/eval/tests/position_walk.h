// A game driven move by move the way the search drives it: push_ply, make_move with the
// entry's change records, unmake_move, pop_ply. Random moves lean toward the unusual kinds
// (castling, en passant, promotion, capture) so that short walks meet all of them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "kelno/eval/accumulators.h"
#include "kelno/eval/tests/random_network.h"
#include "kelno/search/position.h"

namespace Kelno::Eval::NNUE::Testing {

struct MoveKindCounts {
    int quiet = 0, capture = 0, en_passant = 0, promotion = 0, capturing_promotion = 0, castling = 0;
    int king_moves = 0;
};

class PositionWalk {
  public:
    PositionWalk(std::string_view fen, PlyAccumulators& accumulators);

    // Plays a random legal move; false when there is none (mate or stalemate).
    bool play_random(Random& random);
    // Plays the move of this UCI text (which must be legal).
    void play(std::string_view text);
    void undo();
    void undo_all();

    const kelno::Position& pos() const { return pos_; }
    std::size_t depth() const { return moves_.size(); }
    const MoveKindCounts& counts() const { return counts_; }
    // The start FEN and the moves played, with E where the search evaluated.
    std::string history() const;
    void mark_evaluated() { log_ += " E"; }

  private:
    void make(kelno::PackedMove m);

    PlyAccumulators& accumulators_;
    std::deque<kelno::StateInfo> states_;
    kelno::Position pos_;
    std::vector<kelno::PackedMove> moves_;
    MoveKindCounts counts_;
    std::string log_;
};

// Accumulation and PSQT values computed from scratch for one view: biases plus the rows of
// every active piece-square feature (or, for threats, the rows of every active threat).
template <std::uint32_t L>
void reference_piece_square(const Network<L>& network, const kelno::Position& pos, int view,
                            std::int16_t* out, std::int32_t* psqt);
void reference_threats(const BigNetwork& network, const kelno::Position& pos, int view, std::int16_t* out,
                       std::int32_t* psqt);

// FENs whose walks soon reach castling, en passant, promotions and captures.
extern const std::vector<const char*> kWalkFens;

}  // namespace Kelno::Eval::NNUE::Testing
