// Small helpers shared by the search-core tests: square names, square sets, and a game
// that owns its state records.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

#include "kelno/search/bitboard.h"
#include "kelno/search/position.h"
#include "kelno/search/uci_text.h"

namespace kelno::test {

inline constexpr const char* start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

constexpr Square sq(const char* name) { return make_square(name[0] - 'a', name[1] - '1'); }

inline Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= square_bb(sq(n));
    return b;
}

// A position with its chain of states; moves are played by their UCI text.
class Game {
  public:
    explicit Game(std::string_view fen = start_fen, bool chess960 = false) {
        states_.emplace_back();
        pos.set_from_fen(fen, chess960, &states_.back());
    }

    PackedMove move(std::string_view text) const {
        const PackedMove m = uci_text_to_move(pos, text);
        EXPECT_NE(m, PackedMove::none()) << "no legal move " << text << " in " << pos.to_fen();
        return m;
    }

    // Plays the moves of a blank-separated list.
    Game& play(std::string_view texts) {
        std::size_t at = 0;
        while (at < texts.size()) {
            const std::size_t blank = texts.find(' ', at);
            const std::string_view text =
                texts.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
            if (!text.empty()) {
                const PackedMove m = move(text);
                if (m == PackedMove::none()) return *this;
                // With the threat record, which some tests read afterwards.
                states_.emplace_back();
                pos.scratch_threat_changes().count = 0;
                pos.make_move(m, states_.back(), pos.move_gives_check(m), pos.scratch_piece_changes(),
                              pos.scratch_threat_changes());
            }
            if (blank == std::string_view::npos) break;
            at = blank + 1;
        }
        return *this;
    }

    const StateInfo& state() const { return *pos.current_state(); }

    Position pos;

  private:
    std::deque<StateInfo> states_;
};

}  // namespace kelno::test
