// The play of the MM IV family (the MM IV, the Modena) for one "go": the received moves
// checked, the machine brought to the position (the fast path, or the set-up path of
// placement.h), the search started and the think loop below.
//
// The think loop: from the search started (ENT,
// or the move the machine answers by itself) to the machine's move read twice on the
// display, carried out on the board and recorded; "info" lines from the firmware's search
// in RAM meanwhile, ENT at the deadline or on "stop", and the give-up when no move follows
// the forcing ENT.
//
// Each pass:
//   1. the move on the display, read twice `kReread` cycles apart; the same move twice ends
//      the think. A second reading that differs goes on with the checks below (so that the
//      deadline, stop and pacing still act on that pass);
//   2. the search counts as started once the search marker moved from the saved one;
//   3. after the forcing ENT: the give-up after 10 machine s and 2 real s, or when the
//      answer is due (answer_overdue), else pacing only;
//   4. while searching: an info line whenever the record changed (with a PV), and the depth
//      line each second;
//   5. the time check: ENT at the deadline or on stop;
//   6. pacing: kSlice cycles then the sleep by the speed factor, or, at full speed, slices
//      until the display changes, stop, or 0.25 ms of real time.
//
// Access (static members):
//   static toolkit::FrontEndUnit& io();
//   static int& in_step();
//   static Marker marker();                           the search bytes now (Marker has ==)
//   static bool read_info(const toolkit::RulesBoard& search_board, InfoRecord* r);
//                                                     false: no depth to report
//   static int read_move(toolkit::RulesMove* move);   the move the display shows
//   static void run_for(uint64_t cycles);
//   static void press_ent();
//   static double machine_seconds();
//   static uint64_t node_counter();
//   static uint64_t display_word();                   what changes when the display does
//   static double speed();                            0 or less: as fast as possible
//   static void status_dump(const char* label);
//   static void move_piece(const toolkit::RulesMove& move);   the machine's move on its board
//   static constexpr uint64_t kReread, kSlice;        0.2 s and 20 ms of machine time
// and, for family_play, the members placement.h asks for and
//   static void start_search();                       ENT after a set-up
#pragma once

#include <atomic>
#include <cstdint>

#include "machines/common/info_line.h"
#include "machines/common/pacing.h"
#include "machines/common/placement.h"
#include "machines/common/reach_position.h"
#include "machines/common/real_clock.h"
#include "toolkit/front_end_unit.h"
#include "toolkit/game_record.h"

namespace brisel::machines {

inline constexpr double kFullSpeedBatch = 0.00025;  // real seconds of slices at full speed
inline constexpr double kForcedMachine = 10.0;      // after the forcing ENT: machine seconds and
inline constexpr double kForcedReal = 2.0;          // real seconds before giving up

// `saved` is the search marker from just before the search was started; budget in seconds,
// counted from go_time (a real time) when it is above 0. 1 with the machine's move.
template <class Access, class Marker>
int family_think(const Marker& saved, double budget, double go_time, toolkit::RulesMove* out) {
    toolkit::FrontEndUnit& io = Access::io();
    const std::atomic<int32_t>& stop = io.stop_flag;
    const double t0 = real_seconds();
    const double m0 = Access::machine_seconds();
    if (go_time > 0) budget -= t0 - go_time;
    const toolkit::RulesBoard search_board = io.record.board;
    const SearchClock clock{t0, Access::node_counter()};
    const PaceOrigin origin{m0, t0};
    InfoRecord printed{};
    bool thinking = false, forced = false;
    double last_info = t0, forced_real = 0, forced_machine = 0;
    toolkit::RulesMove move{};
    for (;;) {
        // 1. The move on the display, read twice.
        if (Access::read_move(&move)) {
            Access::run_for(Access::kReread);
            toolkit::RulesMove again{};
            if (Access::read_move(&again) && again == move) break;
        }
        // 2. Thinking once the search marker moved.
        if (!thinking && !(Access::marker() == saved)) thinking = true;
        const double now = real_seconds();
        if (!forced) {
            if (thinking) {
                // 4. Info lines.
                InfoRecord r{};
                if (Access::read_info(search_board, &r) && r.pv_count > 0 && info_differs(r, printed)) {
                    char line[toolkit::uci_line_room];
                    const SearchFigures fig = clock.at(now, Access::node_counter());
                    if (format_info_line(r, fig, InfoLayout::kTimeNodesNps, line, sizeof line) > 0)
                        io.uci_send("%s", line);
                    printed = r;
                    last_info = now;
                }
                if (now - last_info >= 1.0 && printed.depth != 0) {
                    const SearchFigures fig = clock.at(now, Access::node_counter());
                    io.uci_send("info depth %d time %d nodes %llu nps %llu", printed.depth, fig.time_ms,
                                fig.nodes, fig.nps);
                    last_info = now;
                }
            }
            // 5. The deadline or a stop: ENT makes the machine move.
            if (now - t0 >= budget || stop.load() != 0) {
                Access::press_ent();
                forced = true;
                forced_real = real_seconds();
                forced_machine = Access::machine_seconds();
            }
        } else if ((Access::machine_seconds() - forced_machine > kForcedMachine &&
                    real_seconds() - forced_real > kForcedReal) ||
                   answer_overdue(io.answer_due, real_seconds(),
                                  Access::machine_seconds() - forced_machine)) {
            // 3. No move after the forcing ENT.
            io.journal_write("pas de coup apres ENT");
            Access::status_dump("attente");
            Access::in_step() = 0;
            return 0;
        }
        // 6. Pacing.
        const double speed = Access::speed();
        if (speed > 0) {
            Access::run_for(Access::kSlice);
            pace(origin, Access::machine_seconds(), speed, stop, io.answer_due);
        } else {
            const uint64_t shown = Access::display_word();
            run_until_change([] { Access::run_for(Access::kSlice); },
                             [shown] { return Access::display_word() != shown; }, stop, kFullSpeedBatch);
        }
    }
    // The move.
    const double end = real_seconds();
    const SearchFigures fig = clock.at(end, Access::node_counter());
    const char* label = "reflexion";
    if (thinking) {
        io.uci_send("info time %d nodes %llu nps %llu", fig.time_ms, fig.nodes, fig.nps);
    } else {
        label = "livre";
        io.uci_send("info depth 0 score cp 0 time %d", fig.time_ms);
    }
    io.journal_write("  %s : %.2f s de machine en %.3f s reelles", label, Access::machine_seconds() - m0,
                     end - t0);
    Access::move_piece(move);
    if (!io.game_record_move(&move)) {
        Access::in_step() = 0;
        return 0;
    }
    *out = move;
    return 1;
}

// 1 when every received move is legal in turn from the received start; otherwise "info
// string coup illegal dans la position recue : %s" with the first that is not, and 0.
template <size_t R>
int received_moves_legal(toolkit::FrontEndUnit& io, const BasicReceivedPosition<R>& p, int move_count) {
    toolkit::RulesBoard board{};
    received_start_board(p, &board);
    for (int i = 0; i < move_count; ++i) {
        toolkit::RulesMove move{};
        if (!toolkit::rules_find_move(&board, p.moves[i], &move)) {
            io.uci_send("info string coup illegal dans la position recue : %s", p.moves[i]);
            return 0;
        }
        toolkit::rules_make_move(&board, &move);
    }
    return 1;
}

// One "go": the first move_count received moves brought onto the machine, then its think.
// The fast path takes the machine's answer to the entered move as the search (no ENT);
// longest bounds the games it takes. 1 with the machine's move.
template <class Access, size_t R>
int family_play(const BasicReceivedPosition<R>& p, int move_count, double budget, double go_time,
                toolkit::RulesMove* out, const PlacementTexts& texts, int longest = kGameMoves) {
    if (!received_moves_legal(Access::io(), p, move_count)) return 0;
    if (fast_path_applies(Access::front(), Access::io().record, p, move_count, longest)) {
        const auto saved = Access::marker();
        if (!fast_path_enter<Access>(p, move_count)) return 0;
        return family_think<Access>(saved, budget, go_time, out);
    }
    if (!place<Access>(p, move_count, texts)) return 0;
    const auto saved = Access::marker();
    Access::start_search();
    return family_think<Access>(saved, budget, go_time, out);
}

}  // namespace brisel::machines
