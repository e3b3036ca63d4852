#include "ensemble/go.h"

#include <cstdio>
#include <cstring>

#include "ensemble/machine_turns.h"
#include "ensemble/position_reader.h"
#include "ensemble/report.h"
#include "ensemble/time_plan.h"
#include "ensemble/vote.h"
#include "toolkit/input_reader.h"

namespace brisel::ensemble {

void ens_go(Ensemble& ens, char** words, int count) {
    GoState& g = ens.go;
    g = GoState{};
    // The start of the move: a "stop" read after this "go" line was queued belongs to it.
    ++ens.go_lines_run;
    ens.ens_stop.store(0);
    if (ens.stop_after_go.load() >= ens.go_lines_run || ens.ens_quit.load() != 0) ens.ens_stop.store(1);
    GoLimits limits = ens_parse_go_limits(words, count);
    ens.ens_infinite = limits.infinite ? 1 : 0;
    g.start_time = ens_now();

    // The position, rebuilt from the stored "position" line.
    const char* refusal = nullptr;
    int root_count = 0;
    if (ens.ens_position_refused_length > 0 && ens.ens_position_refused_nul_at > 0) {
        std::snprintf(g.refusal, sizeof g.refusal, toolkit::nul_position_refusal, ens.ens_position_refused_length,
                      ens.ens_position_refused_nul_at);
        refusal = g.refusal;
    } else if (ens.ens_position_refused_length > 0) {
        std::snprintf(g.refusal, sizeof g.refusal, "ligne de %llu caracteres, une ligne en tient au plus %d",
                      ens.ens_position_refused_length, LineQueue::kLineRoom - 1);
        refusal = g.refusal;
    } else {
        root_count = ens_read_position(ens.ens_position_line, g, &refusal);
        if (g.fen_note[0] != '\0') ens_journal(ens, "%s", g.fen_note);
    }
    if (root_count == 0) {
        if (refusal != nullptr) {
            ens_journal(ens, "position refusee : %s", refusal);
            ens_uci_send(ens, "info string position refusee : %s", refusal);
        }
        ens_uci_send(ens, "bestmove 0000");
        return;
    }

    // The move time, from the limits and the game's time bank.
    MoveTimePlan plan =
        ens_move_time(limits, g.board.side, ens.ens_target_seconds, ens.ens_bank_moves, ens.ens_bank_seconds);
    g.move_time = plan.move_time;
    g.deadline = g.start_time + g.move_time;
    g.limit = plan.limit;
    g.hard_end = g.start_time + plan.hard_limit;

    // The machines in their slices, the legality check, the judge, the decision and the report.
    ens_pick_participants(ens, g);
    ens_run_machines(ens, g);
    ens_collect_proposals(ens, g);
    ens_call_judge(ens, g);
    ens_decide(ens, g);
    ens_report_move(ens, g);
}

}  // namespace brisel::ensemble
