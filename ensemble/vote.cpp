#include "ensemble/vote.h"

#include <algorithm>
#include <cstring>

#include "ensemble/text.h"
#include "ensemble/time_plan.h"
#include "machines/common/safety_move.h"

namespace brisel::ensemble {

void ens_collect_proposals(Ensemble& ens, GoState& g) {
    g.distinct_count = 0;
    g.candidates_text[0] = '\0';
    for (MachineEntry& e : ens.machine_table) {
        if (e.move[0] == '\0') continue;
        RulesMove move{};
        if (!find_move(g.board, e.move, &move)) {
            ens_journal(ens, "%s : coup illegal ecarte (%s)", e.full_name, e.move);
            ens_uci_send(ens, "info string   coup illegal ecarte : %s a propose %s", e.full_name, e.move);
            e.move[0] = '\0';
            continue;
        }
        bool known = false;
        for (int d = 0; d < g.distinct_count; ++d) known |= std::strcmp(g.distinct[d], e.move) == 0;
        if (known) continue;
        copy_cut(g.distinct[g.distinct_count++], sizeof g.distinct[0], e.move);
        std::size_t used = std::strlen(g.candidates_text);
        std::snprintf(g.candidates_text + used, sizeof g.candidates_text - used, "%s ", e.move);
    }
}

void ens_call_judge(Ensemble& ens, GoState& g) {
    double now = ens_now();
    g.judge_ms = ens_judge_millis(ens.ens_infinite != 0, g.deadline, now);
    // A move with a hard limit gives the judge only what is left of it, less the report's
    // reserve, below the 100 ms floor too. Less than the judge's own floor leaves no time for
    // a search at all: the move is decided without the judge rather than past its limit.
    bool no_time = false;
    if (g.limit != MoveLimit::none && !ens.ens_infinite) {
        g.judge_ms = ens_judge_millis_within(g.judge_ms, g.hard_end, now);
        no_time = g.judge_ms == 0;
    }
    std::memset(g.judge_move, 0, sizeof g.judge_move);
    g.judge_depth = 0;
    g.judge_cp = 0;
    g.judge_mate = 0;
    std::memset(g.pv, 0, sizeof g.pv);
    g.judge_ok = 0;
    if (ens.judge.judge == nullptr) return;
    if (ens.ens_quit.load() != 0) {
        // After "quit" the move is given without a search: the process is about to end.
        g.judge_ms = 0;
        ens_journal(ens, "quit recu : decision sans le juge");
        return;
    }
    if (no_time) {
        g.judge_ms = 0;
        ens_journal(ens, "%s pour le juge (%.0f ms restants), decision sans lui", ens_short_time_words(g.limit),
                    (g.hard_end - now) * 1000.0);
        return;
    }
    g.judge_ok =
        ens.judge.judge(g.position_text, g.moves_text, g.candidates_text, g.judge_ms, g.judge_move,
                        &g.judge_depth, &g.judge_cp, &g.judge_mate, g.pv, static_cast<int>(sizeof g.pv));
    g.judge_move[sizeof g.judge_move - 1] = '\0';
    g.pv[sizeof g.pv - 1] = '\0';
    if (g.judge_ok && g.judge_move[0] == '\0') g.judge_ok = 0;
}

void ens_decide(Ensemble& ens, GoState& g) {
    if (g.distinct_count == 1) {
        copy_cut(g.chosen, sizeof g.chosen, g.distinct[0]);
        bool all = true;
        for (const MachineEntry& e : ens.machine_table) all &= std::strcmp(e.move, g.chosen) == 0;
        g.decision_word = all ? "unanime" : "un seul";
    } else if (g.distinct_count >= 2) {
        g.decision_word = "arbitre";
        copy_cut(g.chosen, sizeof g.chosen, g.distinct[0]);
        if (g.judge_ok) {
            for (int d = 0; d < g.distinct_count; ++d)
                if (std::strcmp(g.distinct[d], g.judge_move) == 0)
                    copy_cut(g.chosen, sizeof g.chosen, g.judge_move);
        }
    } else {
        g.decision_word = "secours";
        RulesMove move{};
        // The judge's free choice is taken only when it is a legal move here.
        if (g.judge_ok && find_move(g.board, g.judge_move, &move)) {
            copy_cut(g.chosen, sizeof g.chosen, g.judge_move);
        } else {
            g.judge_ok = 0;  // an illegal free choice counts as none
            int best = machines::safety_move_index(g.board, g.root_moves, g.root_count);
            move_text(g.root_moves[best], g.chosen);
        }
    }
    std::size_t n = std::strlen(g.chosen);
    if (!g.judge_ok || std::strncmp(g.pv, g.chosen, n) != 0) copy_cut(g.pv, sizeof g.pv, g.chosen);
}

}  // namespace brisel::ensemble
