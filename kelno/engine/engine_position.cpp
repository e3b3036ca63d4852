// Engine operations: the position, its board text and the diagnostics run on it.
#include <iostream>
#include <sstream>

#include "kelno/engine/console.h"
#include "kelno/engine/engine.h"
#include "kelno/eval/breakdown.h"
#include "kelno/search/movegen.h"
#include "kelno/search/perft.h"
#include "kelno/search/uci_text.h"

namespace kelno {

namespace NNUE = Kelno::Eval::NNUE;

std::size_t Engine::load_position(const std::string& fen, const std::vector<std::string>& moves) {
    // The old list is replaced together with the position that used it. After n moves the new list
    // holds n + 1 states, the first being the FEN's own.
    states_ = std::make_unique<StateList>(1);
    position_.set_from_fen(fen, options_.lookup("UCI_Chess960").as_int() != 0, &states_->back());
    std::size_t played = 0;
    for (const std::string& text : moves) {
        const PackedMove m = uci_text_to_move(position_, text);
        // The rest is skipped, as those moves assume this one was played. With three texts of
        // which the second is illegal, the result is 1, which the caller can compare with
        // moves.size().
        if (m == PackedMove::none()) break;
        states_->emplace_back();
        position_.make_move_unrecorded(m, states_->back());
        ++played;
    }
    return played;
}

std::string Engine::position_fen() const { return position_.to_fen(); }

void Engine::mirror_position() { position_.mirror_colours(); }

std::string Engine::board_text() const {
    std::ostringstream text;
    print_position_board(text, position_);
    return text.str();
}

std::uint64_t Engine::perft(const std::string& fen, int depth, bool chess960, const std::atomic<bool>* stop) {
    // Networks that do not match their options end the process here, before any counting.
    check_networks();
    return perft_from_fen(
        fen, depth, chess960,
        [](std::string_view move, std::uint64_t count) {
            // The line is put together first and written in one call, as in "e2e4: 20".
            std::string line(move);
            line += ": " + std::to_string(count);
            console_write_line(line.data(), line.size());
        },
        stop);
}

void Engine::evaluation_breakdown() {
    // Local states and a position rebuilt from the FEN keep the evaluation away from position_ and
    // states_.
    StateList states(1);
    Position pos;
    pos.set_from_fen(position_.to_fen(), options_.lookup("UCI_Chess960").as_int() != 0, &states.back());
    check_networks();
    const std::string text = NNUE::evaluation_breakdown_text(pos, networks_.primary());
    std::cout << console_sync_take << "\n" << text << std::endl << console_sync_release;
}

}  // namespace kelno
