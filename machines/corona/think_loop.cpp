// The Corona's think loop: the search reported in "info" lines while the emulation runs
// (paced by the speed factor, or at full speed until the state or depth byte moves), PLAY
// at the deadline or on "stop" and again while no move shows, the move read twice and
// played on the sensors.
#include <cstring>

#include "machines/common/info_line.h"
#include "machines/common/pacing.h"
#include "machines/common/real_clock.h"
#include "machines/corona/game.h"
#include "machines/corona/machine.h"
#include "machines/corona/play.h"
#include "machines/corona/power_on.h"
#include "machines/corona/readers.h"
#include "machines/corona/run_loop.h"
#include "machines/corona/unit_io.h"

namespace brisel::corona {
namespace {

constexpr uint64_t kReread = 500000;         // 0.1 s before the move is read again
constexpr uint64_t kSlice = 100000;          // 0.02 s, the search's step
constexpr double kFullSpeedBatch = 0.00025;  // real seconds of slices at full speed
constexpr double kPlayRepeat = 3.0;          // machine seconds before PLAY is pressed again
constexpr double kPlayGiveUp = 2.0;          // real seconds after the first forcing PLAY
constexpr int kPlayPresses = 4;
// After the deadline, while the machine neither searches nor shows a move (PLAY is then
// never pressed): machine and real seconds before the search is given up.
constexpr double kIdleMachine = 10.0;
constexpr double kIdleReal = 2.0;
}  // namespace

int cor_think_loop(double budget, double go_time, toolkit::RulesMove* out) {
    CorFront& f = cor_front();
    CorMachine& m = cor_machine();
    toolkit::FrontEndUnit& io = cor_io();
    const std::atomic<int32_t>& stop = io.stop_flag;
    const double t0 = machines::real_seconds();
    const double m0 = cor_machine_seconds();
    if (go_time > 0) budget -= t0 - go_time;
    const machines::SearchClock clock{t0, m.node_counter};
    const machines::PaceOrigin origin{m0, t0};
    const toolkit::RulesBoard searched = cor_game().board;
    // "Still searching" is what decides a repeated PLAY: handed to the escalation as a
    // count that differs from the one noted at each press.
    machines::StopEscalation plays{kPlayRepeat, kPlayGiveUp, kPlayPresses, io.answer_due};
    bool seen = false;
    machines::InfoRecord printed{};
    double last_info = t0;
    double idle_real = -1, idle_machine = 0;  // first deadline pass without a search
    toolkit::RulesMove move{};
    for (;;) {
        // a. The move, read twice 0.1 s apart. A second reading that differs goes on with
        // the checks below, so that the deadline, PLAY and the pacing still act.
        if (cor_read_move(&move)) {
            cor_run_for(kReread);
            toolkit::RulesMove again{};
            if (cor_read_move(&again) && again == move) break;
        }
        const bool forced = plays.presses != 0;
        const bool thinking = cor_is_thinking(searched) != 0;
        if (seen || thinking) seen = true;
        const double now = machines::real_seconds();
        if (!forced) {
            if (seen) {
                // c. The info line, while the machine searches the position.
                if (thinking) {
                    machines::InfoRecord r{};
                    cor_read_info(searched, &r);
                    if (r.pv_count > 0 && machines::info_differs(r, printed)) {
                        char line[toolkit::uci_line_room];
                        if (machines::format_info_line(r, clock.at(now, m.node_counter),
                                                       machines::InfoLayout::kTimeNodesNps, line,
                                                       sizeof line) > 0)
                            io.uci_send("%s", line);
                        printed = r;
                        last_info = now;
                    }
                }
                // d. The keep-alive line.
                if (now - last_info >= 1.0 && printed.depth != 0) {
                    const machines::SearchFigures fig = clock.at(now, m.node_counter);
                    io.uci_send("info depth %d time %d nodes %llu nps %llu", printed.depth, fig.time_ms,
                                fig.nodes, fig.nps);
                    last_info = now;
                }
            }
            // e. The deadline or "stop": PLAY makes the machine move when it searches.
            if (now - t0 >= budget || stop.load() != 0) {
                if (cor_is_thinking(searched)) {
                    cor_press(kKeyPlay);
                    plays.pressed(machines::real_seconds(), cor_machine_seconds(), 0);
                } else if (idle_real < 0) {
                    idle_real = machines::real_seconds();
                    idle_machine = cor_machine_seconds();
                } else if ((cor_machine_seconds() - idle_machine > kIdleMachine &&
                            machines::real_seconds() - idle_real > kIdleReal) ||
                           machines::answer_overdue(io.answer_due, machines::real_seconds(),
                                                    cor_machine_seconds() - idle_machine)) {
                    io.journal_write("pas de coup apres PLAY");
                    cor_status_dump("attente");
                    f.in_step = 0;
                    return 0;
                }
            }
        } else {
            // f. Forced: PLAY again while the machine still searches, else give up.
            const uint64_t searching = cor_is_thinking(searched) ? 1 : 0;
            switch (plays.next(machines::real_seconds(), cor_machine_seconds(), searching)) {
                case machines::StopEscalation::kPressAgain:
                    io.journal_write("pas de coup apres PLAY : PLAY encore");
                    cor_press(kKeyPlay);
                    plays.pressed(machines::real_seconds(), cor_machine_seconds(), 0);
                    break;
                case machines::StopEscalation::kGiveUp:
                    io.journal_write("pas de coup apres PLAY");
                    cor_status_dump("attente");
                    f.in_step = 0;
                    return 0;
                case machines::StopEscalation::kWait:
                    break;
            }
        }
        // g. Pacing.
        const double speed = cor_speed();
        if (speed > 0) {
            cor_run_for(kSlice);
            machines::pace(origin, cor_machine_seconds(), speed, stop, io.answer_due);
        } else {
            const uint8_t* mem = m.block.memory;
            const uint8_t state = mem[kStateByte], depth = mem[kDepthByte];
            machines::run_until_change(
                [] { cor_run_for(kSlice); },
                [mem, state, depth] { return mem[kStateByte] != state || mem[kDepthByte] != depth; }, stop,
                kFullSpeedBatch);
        }
    }
    // 3. The move.
    const double end = machines::real_seconds();
    const machines::SearchFigures fig = clock.at(end, m.node_counter);
    const char* word = "reflexion";
    if (seen) {
        io.uci_send("info time %d nodes %llu nps %llu", fig.time_ms, fig.nodes, fig.nps);
    } else {
        word = "livre";
        io.uci_send("info depth 0 score cp 0 time %d", fig.time_ms);
    }
    io.journal_write("  %s : %.2f s de machine en %.3f s reelles", word, cor_machine_seconds() - m0,
                     end - t0);
    cor_move_piece(cor_game().board, move, kNoPromotionKey);
    if (!io.game_record_move(&move)) {
        f.in_step = 0;
        return 0;
    }
    *out = move;
    return 1;
}

}  // namespace brisel::corona
