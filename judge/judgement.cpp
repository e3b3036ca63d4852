// The judgement search (kl_arbitrer): one complete, self-contained search of the position
// restricted to the candidate moves, with its result copied into the caller's buffers.
#include <chrono>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "judge/bridge.h"
#include "judge/bridge_state.h"
#include "kelno/search/fen_check.h"
#include "kelno/search/movegen.h"
#include "kelno/search/uci_text.h"

namespace judge {

namespace {

std::vector<std::string> words_of(const char* text) {
    std::vector<std::string> words;
    if (text == nullptr) return words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

struct CheckedInput {
    bool position_ok = false;
    std::string fen;                      // the position as the FEN check read it
    std::vector<std::string> moves;       // the legal prefix of the moves played
    std::vector<std::string> candidates;  // the candidates that are legal after those moves
};

// Everything from outside is checked on a board of the bridge's own before the engine sees
// it: the position code takes its input as valid, and gets the FEN as the check read it
// (missing fields filled in, unusable castling rights left out). A refused FEN stops the
// judgement; the move list is cut at its first move that is not legal; candidates that are
// not legal moves are dropped (none left means all legal moves).
CheckedInput check_input(const std::string& fen, const std::vector<std::string>& moves,
                         const std::vector<std::string>& candidates) {
    CheckedInput checked;
    const kelno::FenCheck check = kelno::check_fen(fen, false);
    if (!check.accepted) return checked;
    checked.position_ok = true;
    checked.fen = check.fen;

    std::deque<kelno::StateInfo> states(1);
    kelno::Position pos;
    pos.set_from_fen(checked.fen, false, &states.back());
    for (const std::string& text : moves) {
        const kelno::PackedMove m = kelno::uci_text_to_move(pos, text);
        if (m == kelno::PackedMove::none()) break;
        states.emplace_back();
        pos.make_move_unrecorded(m, states.back());
        checked.moves.push_back(text);
    }
    for (const std::string& text : candidates)
        if (kelno::uci_text_to_move(pos, text) != kelno::PackedMove::none())
            checked.candidates.push_back(text);
    return checked;
}

void write_outputs(const JudgeBridgeState& s, char* best_move_out, std::int32_t* depth_out,
                   std::int32_t* score_cp_out, std::int32_t* mate_out, char* pv_out, int pv_len) {
    copy_bounded(s.best_move, best_move_out, 8);
    copy_bounded(s.pv, pv_out, pv_len);
    if (depth_out != nullptr) *depth_out = s.depth;
    if (score_cp_out != nullptr) *score_cp_out = s.score_cp;
    if (mate_out != nullptr) *mate_out = s.mate_moves;
}

// How often a judgement looks at the stop flag while its search runs.
constexpr auto kStopFlagPoll = std::chrono::milliseconds(1);

// Waits until the search has handed over its best move. A stop flag set meanwhile ends the
// search once its first iteration has reported (a recorded depth): a search stopped before
// that would hand over a root move it never looked at.
void wait_for_best_move(JudgeBridgeState& s, kelno::Engine& engine) {
    const std::atomic<std::int32_t>* flag = s.stop_flag.load();
    std::unique_lock<std::mutex> hold(s.lock);
    bool stopped = false;
    while (!s.done) {
        if (!stopped && flag != nullptr && flag->load() != 0 && s.depth >= 1) {
            engine.stop_search();
            stopped = true;
        }
        if (flag == nullptr || stopped)
            s.done_signal.wait(hold);
        else
            s.done_signal.wait_for(hold, kStopFlagPoll);
    }
}

}  // namespace

}  // namespace judge

void kl_drapeau_arret(const std::atomic<std::int32_t>* flag) { judge::bridge_state().stop_flag.store(flag); }

int kl_arbitrer(const char* position, const char* moves, const char* candidates, int movetime_ms,
                char* best_move_out, std::int32_t* depth_out, std::int32_t* score_cp_out,
                std::int32_t* mate_out, char* pv_out, int pv_len) {
    judge::JudgeBridgeState& s = judge::bridge_state();
    if (s.engine == nullptr || !s.networks_ready) return 0;
    kelno::Engine& engine = *s.engine;

    // The judgement's time runs from here: clearing the search state (a large table) and
    // setting up the position count in it, so the call returns within the time it was
    // given, as the caller plans.
    const std::int64_t start_time = s.clock_ms();
    try {
        const std::string fen = position == nullptr || std::string(position) == "startpos"
                                    ? kelno::start_fen
                                    : std::string(position);
        const judge::CheckedInput input =
            judge::check_input(fen, judge::words_of(moves), judge::words_of(candidates));

        engine.reset_search_state();
        // The network check before every search reports through the start's listener again;
        // only the start reads what it collects, so a judgement keeps none of it.
        s.network_messages.clear();
        {
            std::lock_guard<std::mutex> hold(s.lock);
            s.done = false;
            s.best_move.clear();
            s.pv.clear();
            s.depth = s.score_cp = s.mate_moves = 0;
        }
        if (!input.position_ok) {
            // A position that cannot be searched gives no move, like a position without one.
            std::lock_guard<std::mutex> hold(s.lock);
            s.best_move = "(none)";
            judge::write_outputs(s, best_move_out, depth_out, score_cp_out, mate_out, pv_out, pv_len);
            return 0;
        }
        engine.load_position(input.fen, input.moves);

        kelno::LimitsType limits;
        limits.start_time = start_time;
        // No time (0 or less) would mean no limit at all: the search would run to its
        // deepest depth. The shortest search still completes its first iteration.
        limits.movetime = movetime_ms > 0 ? movetime_ms : 1;
        limits.searchmoves = input.candidates;

        engine.start_search(limits);
        judge::wait_for_best_move(s, engine);
        engine.wait_until_search_done();

        std::lock_guard<std::mutex> hold(s.lock);
        judge::write_outputs(s, best_move_out, depth_out, score_cp_out, mate_out, pv_out, pv_len);
        return !s.best_move.empty() && s.best_move != "(none)" ? 1 : 0;
    } catch (const std::exception&) {
        std::lock_guard<std::mutex> hold(s.lock);
        s.best_move = "(none)";
        judge::write_outputs(s, best_move_out, depth_out, score_cp_out, mate_out, pv_out, pv_len);
        return 0;
    }
}
