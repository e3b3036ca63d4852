// The search on the machine: paced slices with info lines, the forcing ENT, the shown move
// read back, carried out on the sensors and recorded.
#include <cstdio>
#include <cstring>

#include "machines/common/pacing.h"
#include "machines/common/real_clock.h"
#include "machines/varlo65/machine.h"
#include "machines/varlo65/panel.h"
#include "machines/varlo65/play.h"
#include "machines/varlo65/ram.h"
#include "machines/varlo65/run_loop.h"
#include "machines/varlo65/unit_io.h"

namespace brisel::varlo65 {
namespace {

constexpr int kInfoRoom = 1024;

// Both origins are read together at the start of the search, so machine time and real time can be
// compared from the same moment.
struct SearchTimes {
    double machine_origin;
    double real_origin;
};

bool same_info(const VarloPv& a, const VarloPv& b) {
    if (a.depth != b.depth || a.score != b.score || a.count != b.count) return false;
    // The counts are equal by now, so one bound serves both lists.
    for (int i = 0; i < a.count; ++i)
        if (std::strcmp(a.moves[i], b.moves[i]) != 0) return false;
    return true;
}

unsigned long long per_second(uint64_t nodes, double seconds, double least) {
    // Spans no longer than `least` give 0 instead of a division by almost nothing; 50,000 nodes in
    // 2 s give 25,000.
    return seconds > least ? static_cast<unsigned long long>(static_cast<double>(nodes) / seconds) : 0ULL;
}

void send_info(const VarloPv& pv, uint64_t nodes, double elapsed) {
    char line[kInfoRoom];
    char* cursor = line + std::snprintf(line, sizeof line, "info depth %d", pv.depth);
    varlo_score_text(&cursor, pv.score);
    cursor +=
        std::snprintf(cursor, 64, " nodes %llu nps %llu time %d pv", static_cast<unsigned long long>(nodes),
                      per_second(nodes, elapsed, 0.001), static_cast<int>(elapsed * 1000.0));
    // A move has at most five characters, so with its space and the final null it fits the 8
    // allowed. With no more than 8 moves, the line stays far below kInfoRoom.
    for (int i = 0; i < pv.count; ++i) cursor += std::snprintf(cursor, 8, " %s", pv.moves[i]);
    varlo_io().uci_send("%s", line);
}

// The move shown in RAM 542-544, when it is legal on the searched board.
bool shown_move(const toolkit::RulesBoard& board, toolkit::RulesMove* move) {
    const uint8_t from = varlo_ram(kRamShownFrom), to = varlo_ram(kRamShownTo),
                  promotion = varlo_ram(kRamShownPromotion);
    // A byte with bit 3 or 7 set names no square: it is refused, never folded onto one.
    const int f = square_of_0x88(from), t = square_of_0x88(to);
    // The move must equal a generated one in its promotion code too. The bytes 0x14 and 0x34 name
    // squares 12 and 28.
    if (f >= 0 && t >= 0) {
        toolkit::RulesMove legal[toolkit::rules_move_list_room];
        const int n = toolkit::rules_generate_moves(&board, legal);
        for (int i = 0; i < n; ++i) {
            if (legal[i].from == f && legal[i].to == t && legal[i].promotion == promotion) {
                *move = legal[i];
                return true;
            }
        }
    }
    varlo_io().journal_write("coup montre illegal pour le relais : %02x %02x %02x", from, to, promotion);
    return false;
}

void journal_summary(const char* word, double machine_seconds, double real_seconds, uint64_t nodes) {
    // 60 machine seconds in 2 real ones give a ratio of 30; times too short to divide by give 0.
    const double ratio = real_seconds > 0.0005 ? machine_seconds / real_seconds : 0.0;
    const double rate =
        machine_seconds > 0.01 && nodes != 0 ? static_cast<double>(nodes) / machine_seconds : 0.0;
    varlo_io().journal_write(
        "  %s : %.2f s de machine en %.3f s reelles (x %.0f) ; %llu noeuds, %.0f par seconde de machine",
        word, machine_seconds, real_seconds, ratio, static_cast<unsigned long long>(nodes), rate);
}

// The answer: the shown move checked, reported, carried out and recorded.
int read_answer(const toolkit::RulesBoard& pv_board, const SearchTimes& times, uint64_t nodes,
                toolkit::RulesMove* move) {
    // Clearing game_in_place marks the machine's game as no longer known to agree with the record.
    // The first two failures also return 0, leaving the answer to the fallback; once the move has
    // been read and played, later trouble clears the flag but the move still counts.
    VarloFront& f = varlo_front();
    const double machine_seconds = varlo_machine_seconds() - times.machine_origin;
    const double real = machines::real_seconds() - times.real_origin;
    if (varlo_state() != kStateShown) {
        varlo_io().journal_write(
            "la machine ne montre pas de coup (etat %d : mat, pat ou partie finie pour elle)", varlo_state());
        f.game_in_place = 0;
        return 0;
    }
    if (!shown_move(pv_board, move)) {
        f.game_in_place = 0;
        return 0;
    }
    VarloPv pv{};
    const int has_pv = varlo_read_pv(&pv, pv_board);
    // The node count is read only while the machine is thinking, so a move shown without a
    // thinking slice arrives here with 0 and is reported as a book move.
    if (nodes == 0) {
        if (has_pv)
            varlo_io().uci_send("info depth 0 score cp 0 time %d pv %s", static_cast<int>(real * 1000.0),
                                pv.moves[0]);
        journal_summary("livre", machine_seconds, real, 0);
    } else {
        char line[kInfoRoom];
        const int depth = varlo_ram(kRamDepth);
        // The depth byte is that of the last completed iteration; 0, when none was completed, is
        // sent as 1.
        char* cursor = line + std::snprintf(line, sizeof line, "info depth %d", depth == 0 ? 1 : depth);
        if (has_pv) varlo_score_text(&cursor, pv.score);
        std::snprintf(cursor, 80, " nodes %llu nps %llu time %d", static_cast<unsigned long long>(nodes),
                      per_second(nodes, real, 0.001), static_cast<int>(real * 1000.0));
        varlo_io().uci_send("%s", line);
        journal_summary("reflexion", machine_seconds, real, nodes);
    }
    // The sensors are played from the board before the move, so that captures and castling are
    // seen as such. pv_board is a copy and stays at that position when the record advances below.
    varlo_move_piece(pv_board, move->from, move->to);
    // Allows up to 200 runs of 24,576 cycles, 4,915,200 in all.
    if (!varlo_wait_state(kStateIdle, kAfterMoveTries)) {
        varlo_io().journal_write("coup de la machine execute, mais elle reste dans l'etat %d", varlo_state());
        f.game_in_place = 0;
    }
    // Recorded even if the machine did not return to idle, since the move is answered all the
    // same. The comparison below needs the record with this move in it.
    toolkit::game_record_move(&varlo_game(), move);
    if (f.game_in_place && !varlo_board_matches(varlo_game().board)) {
        varlo_io().journal_write("apres le coup : position de la machine differente de celle du relais");
        f.game_in_place = 0;
    }
    return 1;
}

}  // namespace

int varlo_search(const VarloGo& go, toolkit::RulesMove* move) {
    VarloFront& f = varlo_front();
    const double now = machines::real_seconds();
    const SearchTimes times{varlo_machine_seconds(), now};
    double budget = go.budget;
    // Time spent since the "go" was received, such as on the set-up, is charged to the budget: 2.0
    // s with 0.3 s gone leaves 1.7 s. A budget already used up goes negative, and ENT is then
    // pressed after the first slice.
    if (go.t0 > 0) budget -= now - go.t0;
    // Copied, because read_answer adds the move to the record while it still needs the searched
    // position.
    const toolkit::RulesBoard pv_board = varlo_game().board;
    VarloPv last{};
    double last_line = times.real_origin;
    uint64_t nodes = 0;

    // The machine leaves the idle state: it searches, or shows a book move at once.
    for (int i = 0; i < kSearchStartTries && varlo_state() == kStateIdle; ++i) varlo_run_for(kStateWaitStep);

    bool forced = false;
    double forced_at = 0.0;
    const machines::PaceOrigin origin{times.machine_origin, times.real_origin};
    // Ends as soon as the state byte leaves 1, for whatever reason; read_answer decides whether a
    // move is really shown.
    while (varlo_state() == kStateThinking) {
        varlo_run_for(kSearchSlice);
        // With a speed of 0 the machine runs unpaced.
        if (f.speed > 0)
            machines::pace(origin, varlo_machine_seconds(), f.speed, varlo_io().stop_flag, varlo_io().answer_due);
        const double t = machines::real_seconds();
        nodes = varlo_nodes();
        // After ENT no more info lines are sent and the key is not pressed again. The wait is
        // bounded by machine time and by the time the answer is due; past either, the game is
        // given up as out of step and the fallback answers.
        if (forced) {
            const double waited = varlo_machine_seconds() - forced_at;
            if (waited > kForcedLimit || machines::answer_overdue(varlo_io().answer_due, t, waited)) {
                varlo_io().journal_write("pas de coup 30 s de machine apres ENT (etat %d)", varlo_state());
                f.game_in_place = 0;
                return 0;
            }
            continue;
        }
        const double elapsed = t - times.real_origin;
        VarloPv pv{};
        // A line goes out only when something changed and the depth did not drop, so the reported
        // depth never goes backwards.
        if (varlo_read_pv(&pv, pv_board) && pv.depth >= last.depth && !same_info(pv, last)) {
            send_info(pv, nodes, elapsed);
            last = pv;
            last_line = t;
        }
        // A long iteration changes nothing in the variation, so a short line without moves shows
        // that the search is alive. It waits until some depth has been reported.
        if (t - last_line >= kKeepAlive && last.depth > 0) {
            varlo_io().uci_send("info depth %d nodes %llu nps %llu time %d", last.depth,
                                static_cast<unsigned long long>(nodes), per_second(nodes, elapsed, 0.001),
                                static_cast<int>(elapsed * 1000.0));
            last_line = t;
        }
        // Tested once per slice of 98,304 cycles, so the budget can be overrun by part of a slice.
        if (elapsed >= budget || varlo_stop_requested()) {
            varlo_press_key(kKeyEnt);
            // Taken after the key press, which itself runs the machine for 589,824 cycles; the 30
            // s limit starts from here.
            forced_at = varlo_machine_seconds();
            forced = true;
        }
    }
    return read_answer(pv_board, times, nodes, move);
}

}  // namespace brisel::varlo65
