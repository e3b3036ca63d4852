// The rules side of a game played by engines: the board after each move, with the keys of
// every position reached, and the end of the game by the rules (mate, stalemate, threefold
// repetition, the 50-move rule, insufficient material). The one referee of every driver that
// plays engines against each other: the self-play generator, the match tool and the engine's
// own match tests.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "kelno/search/movegen.h"
#include "kelno/search/position.h"
#include "kelno/search/uci_text.h"

namespace kelno {

enum class RulesEnd { none, checkmate, stalemate, repetition, fifty_moves, material };

class GameReferee {
  public:
    explicit GameReferee(const std::string& fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
        : fen_(fen), states_(1) {
        pos_.set_from_fen(fen, false, &states_.back());
        keys_.push_back(pos_.key());
    }

    // Plays a move given as UCI text; false (and nothing changes) when it is not legal.
    bool play(std::string_view text) {
        const PackedMove m = uci_text_to_move(pos_, text);
        if (m == PackedMove::none()) return false;
        play(m);
        moves_.emplace_back(text);
        return true;
    }

    RulesEnd end() const {
        MoveList legal(pos_);
        if (legal.size() == 0) return pos_.checkers() ? RulesEnd::checkmate : RulesEnd::stalemate;
        if (pos_.halfmove_clock() >= 100) return RulesEnd::fifty_moves;
        int seen = 0;
        for (std::uint64_t k : keys_) seen += k == keys_.back();
        if (seen >= 3) return RulesEnd::repetition;
        if (insufficient_material()) return RulesEnd::material;
        return RulesEnd::none;
    }

    const Position& position() const { return pos_; }
    const std::string& start_fen() const { return fen_; }
    const std::vector<std::string>& moves() const { return moves_; }

  private:
    void play(PackedMove m) {
        states_.emplace_back();
        pos_.make_move_unrecorded(m, states_.back());
        keys_.push_back(pos_.key());
    }

    bool insufficient_material() const {
        if (pos_.pieces(pawn, rook) != 0 || pos_.pieces(queen) != 0) return false;
        const Bitboard minors = pos_.pieces(knight, bishop);
        if (popcount(minors) <= 1) return true;
        // Bishops only, all on squares of one colour.
        if (pos_.pieces(knight) != 0) return false;
        constexpr Bitboard dark = 0xAA55AA55AA55AA55ULL;
        const Bitboard bishops = pos_.pieces(bishop);
        return (bishops & dark) == 0 || (bishops & ~dark) == 0;
    }

    std::string fen_;
    std::deque<StateInfo> states_;
    Position pos_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::string> moves_;
};

}  // namespace kelno
