/*
 * Turns the finished state of one move into interface lines, a journal line and the final
 * "bestmove". It reads the machines' entries and the judge's result from the go state, so both
 * must still hold this move's values. The time bank is the one state it changes.
 */
#include "ensemble/report.h"

#include <cstdio>
#include <cstring>

#include "platform/threads.h"

namespace brisel::ensemble {

void ens_machine_eval_text(const MachineEntry& e, char* out, std::size_t room) {
    // Mate goes first because a mate line leaves the older score_cp in the entry.
    if (e.has_score && e.mate != 0) {
        std::snprintf(out, room, "#%d", e.mate);
    } else if (e.has_score) {
        std::snprintf(out, room, "%+.2f", e.score_cp / 100.0);
    } else {
        std::snprintf(out, room, "?");
    }
}

void ens_machine_score_uci(const MachineEntry& e, char* out, std::size_t room) {
    if (e.mate != 0) {
        std::snprintf(out, room, "score mate %d", e.mate);
    } else {
        // score_cp is not cleared between moves; has_score keeps an earlier move's value out.
        std::snprintf(out, room, "score cp %d", e.has_score ? e.score_cp : 0);
    }
}

// Proposers of the chosen move at depths 5 and 9 give 9. A lone proposer at depth 0 still counts
// as found and gives 1, not the judge's depth.
int ens_report_depth(const Ensemble& ens, const GoState& g) {
    bool found = false;
    int depth = 0;
    for (const MachineEntry& e : ens.machine_table) {
        if (e.move[0] == '\0' || std::strcmp(e.move, g.chosen) != 0) continue;
        if (!found || e.depth > depth) depth = e.depth;
        found = true;
    }
    if (!found) depth = g.judge_depth;
    return depth < 1 ? 1 : depth;
}

void ens_report_move(Ensemble& ens, GoState& g) {
    int proposing = 0;
    for (const MachineEntry& e : ens.machine_table) proposing += e.move[0] != '\0';
    ens_uci_send(ens, "info string Brisel RT : %d machine(s), %d proposition(s) distincte(s) [%s]", proposing,
                 g.distinct_count, g.decision_word);
    // Machines without a proposal get a line too, with "-" as their move.
    for (int i = 0; i < kMachineCount; ++i) {
        const MachineEntry& e = ens.machine_table[i];
        char eval[32];
        ens_machine_eval_text(e, eval, sizeof eval);
        bool retained = e.move[0] != '\0' && std::strcmp(e.move, g.chosen) == 0;
        ens_uci_send(ens, "info string   [%d] %-28s %-5s eval %-6s prof %-3d %5.1f s%s", i + 1, e.full_name,
                     e.move[0] != '\0' ? e.move : "-", eval, e.depth, e.seconds,
                     retained ? "  <- retenu" : "");
    }
    char judge_eval[32], judge_score[32];
    if (g.judge_mate != 0) {
        std::snprintf(judge_eval, sizeof judge_eval, "#%d", g.judge_mate);
        std::snprintf(judge_score, sizeof judge_score, "score mate %d", g.judge_mate);
    } else {
        std::snprintf(judge_eval, sizeof judge_eval, "%+.2f", g.judge_cp / 100.0);
        std::snprintf(judge_score, sizeof judge_score, "score cp %d", g.judge_cp);
    }
    ens_uci_send(ens, "info string   Kelno 18 : %s, eval %s, prof %d (%d ms)", g.chosen, judge_eval,
                 g.judge_depth, g.judge_ms);
    // Taken once, so both lines for the retained move show the same time.
    int report_ms = static_cast<int>((ens_now() - g.start_time) * 1000.0);
    int depth = ens_report_depth(ens, g);
    ens_uci_send(ens, "info multipv 1 depth %d %s time %d pv %s", depth, judge_score, report_ms, g.pv);
    for (int i = 0; i < kMachineCount; ++i) {
        const MachineEntry& e = ens.machine_table[i];
        char score[32];
        ens_machine_score_uci(e, score, sizeof score);
        // Number 1 is the retained move, so machine index 0 reports as 2. "0000" stands in for a
        // missing move.
        ens_uci_send(ens, "info multipv %d depth %d %s time %d pv %s", i + 2, e.depth < 1 ? 1 : e.depth,
                     score, static_cast<int>(e.seconds * 1000.0), e.move[0] != '\0' ? e.move : "0000");
    }
    ens_uci_send(ens, "info depth %d %s time %d pv %s", depth, judge_score, report_ms, g.pv);

    // Infinite searches last as long as the interface wants, so they stay out of the average.
    // Added before the journal line: 20 s over 2 moves, then 13 s, logs 11.00 over 3.
    if (!ens.ens_infinite) {
        ens.ens_bank_moves += 1;
        ens.ens_bank_seconds += ens_now() - g.start_time;
    }
    char summary[600];
    summary[0] = '\0';
    std::size_t used = 0;
    for (const MachineEntry& e : ens.machine_table) {
        int n = std::snprintf(summary + used, sizeof summary - used, "%s=%s(%d) ", e.short_name,
                              e.move[0] != '\0' ? e.move : "-", e.depth);
        // snprintf returns the length it needed, so a cut entry ends the loop before used can pass
        // the buffer; the text stays terminated.
        if (n < 0 || used + static_cast<std::size_t>(n) >= sizeof summary) break;
        used += static_cast<std::size_t>(n);
    }
    double average = ens.ens_bank_moves > 0 ? ens.ens_bank_seconds / ens.ens_bank_moves : 0.0;
    ens_journal(ens, "coup [%s] %s-> %s | SF %s d%d | %.2f s (vise %.2f), moyenne %.2f sur %d",
                g.decision_word, summary, g.chosen, g.judge_ok ? g.judge_move : "", g.judge_depth,
                ens_now() - g.start_time, g.move_time, average, ens.ens_bank_moves);
    // UCI allows no "bestmove" in infinite mode before "stop". The input reader sets this flag on
    // "stop", "quit" or end of input.
    if (ens.ens_infinite) {
        while (ens.ens_stop.load() == 0) platform::sleep_ms(5);
    }
    ens_uci_send(ens, "bestmove %s", g.chosen);
}

}  // namespace brisel::ensemble
