#include "ensemble/machine_turns.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "ensemble/text.h"
#include "ensemble/time_plan.h"
#include "machines/common/fallback.h"
#include "platform/threads.h"

namespace brisel::ensemble {

namespace {

// How every unit's fallback begins: the info line said just before a "bestmove" that is the
// unit's own stand-in for a move its machine did not give.
constexpr const char* kFallbackInfoStart = "info string coup de secours";
static_assert(std::string_view(machines::kFallbackInfo).starts_with(kFallbackInfoStart));

int int_after(const char* line, const char* key, bool* found) {
    const char* at = std::strstr(line, key);
    *found = at != nullptr;
    return at != nullptr ? read_int32(at + std::strlen(key)) : 0;
}

// Waits for the answer of the machine that has just received its "go": reads its lines,
// sends "stop" when its slice is over or the interface stopped, and gives it up when it
// does not answer within the grace after "stop".
void wait_for_answer(Ensemble& ens, const GoState& g, MachineEntry& e, double t_go, double slice,
                     double go_seconds, double give_up_cap) {
    char line[LineQueue::kLineRoom];
    double slice_end = t_go + slice;
    bool stop_sent = false;
    for (;;) {
        if (e.queue->pop(line)) {
            char move[8];
            // A unit's doubt about its image is for the ensemble's journal too.
            if (std::strncmp(line, machines::kImageDoubtStart, std::strlen(machines::kImageDoubtStart)) == 0)
                ens_journal(ens, "%s : %s", e.full_name, line + std::strlen("info string "));
            if (!ens_read_machine_line(e, line, move)) continue;
            bool fallback = e.fallback_said;
            e.fallback_said = false;
            if (e.pending > 0) --e.pending;
            if (e.pending > 0) continue;  // the answer to an earlier "go"
            e.seconds = ens_now() - t_go;
            if (!stop_sent) e.overhead = ens_update_overhead(e.overhead, e.seconds - go_seconds);
            if (fallback) {
                // The unit's own stand-in for a move its machine did not give: no proposal.
                ens_journal(ens, "%s : coup de secours de l'unite (%s), pas une proposition, hors du vote",
                            e.full_name, move);
                e.depth = 0;
                e.score_cp = 0;
                e.mate = 0;
                e.has_score = 0;
                return;
            }
            copy_cut(e.move, sizeof e.move, move);
            return;
        }
        double now = ens_now();
        bool outside_stop = ens.ens_stop.load() != 0;
        if (!stop_sent) {
            if ((!ens.ens_infinite && now >= slice_end) || outside_stop) {
                ens_machine_send(e, "stop");
                stop_sent = true;
                slice_end = now;
            } else {
                platform::sleep_ms(1);
            }
            continue;
        }
        double due = slice_end + kGraceAfterStop;
        if (ens.ens_infinite || outside_stop) due += kGraceLongStop;
        if (g.limit != MoveLimit::none) due = std::min(due, give_up_cap);
        if (now >= due) {
            e.seconds = now - t_go;
            ens_journal(ens, "%s : hors delai (%.2f s, tranche %.2f s), coup jete", e.full_name, e.seconds,
                        slice);
            e.move[0] = '\0';
            return;
        }
        platform::sleep_ms(1);
    }
}

}  // namespace

bool ens_read_machine_line(MachineEntry& entry, const char* line, char* move) {
    if (std::strncmp(line, kFallbackInfoStart, std::strlen(kFallbackInfoStart)) == 0) {
        entry.fallback_said = true;
        return false;
    }
    if (std::strncmp(line, "info", 4) == 0) {
        bool found = false;
        int depth = int_after(line, " depth ", &found);
        if (!found) return false;
        entry.depth = depth;
        int cp = int_after(line, " score cp ", &found);
        if (found) {
            entry.score_cp = cp;
            entry.mate = 0;
            entry.has_score = 1;
        }
        int mate = int_after(line, " score mate ", &found);
        if (found) {
            entry.mate = mate;
            entry.has_score = 1;
        }
        return false;
    }
    if (std::strncmp(line, "bestmove", 8) != 0) return false;
    const char* p = line + 8;
    while (*p == ' ' || *p == '\t') ++p;
    std::size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t' && n < 7) ++n;
    std::memcpy(move, p, n);
    move[n] = '\0';
    return true;
}

void ens_pick_participants(Ensemble& ens, GoState& g) {
    g.participant_count = 0;
    char line[LineQueue::kLineRoom];
    for (int i = 0; i < kMachineCount; ++i) {
        MachineEntry& e = ens.machine_table[i];
        e.move[0] = '\0';
        e.depth = 0;
        e.mate = 0;
        e.has_score = 0;
        e.seconds = 0.0;
        if (e.queue != nullptr) {
            while (e.queue->pop(line))
                if (std::strncmp(line, "bestmove", 8) == 0 && e.pending > 0) --e.pending;
        }
        e.fallback_said = false;  // what was drained belongs to earlier moves
        if (!e.present) continue;  // named once at the start, never a participant
        if (e.alive && e.pending == 0) {
            g.participants[g.participant_count++] = i;
        } else {
            ens_journal(ens, "%s : coup precedent pas fini, saute ce coup", e.full_name);
        }
    }
}

void ens_run_machines(Ensemble& ens, GoState& g) {
    int count = g.participant_count;
    if (count == 0) return;
    double now0 = ens_now();
    double machines_end = g.deadline - kReserveJudge - kReserveReport;
    double even_share = (machines_end - now0) / count;
    // A move with a hard limit keeps, after the last machine's grace, the judge's floor and
    // the report's reserve; a machine whose floor slice and grace no longer fit before that
    // is skipped, and so are the machines after it.
    bool hard = g.limit != MoveLimit::none;
    double infinity = std::numeric_limits<double>::infinity();
    double give_up_cap = hard ? ens_machines_hard_end(g.hard_end) : infinity;
    double last_go_start = hard ? give_up_cap - kGraceAfterStop : infinity;
    for (int k = 0; k < count; ++k) {
        MachineEntry& e = ens.machine_table[g.participants[k]];
        if (ens.ens_stop.load() != 0 && (!ens.ens_infinite || ens.ens_quit.load() != 0)) return;
        double now = ens_now();
        double slice = ens_slice(even_share, machines_end, now, count - k);
        if (hard) {
            double room = last_go_start - now;
            if (room < kMinSlice) {
                for (int j = k; j < count; ++j)
                    ens_journal(ens, "%s : %s, saute ce coup (%.0f ms restants)",
                                ens.machine_table[g.participants[j]].full_name, ens_short_time_words(g.limit),
                                (g.hard_end - now) * 1000.0);
                return;
            }
            slice = std::min(slice, room);
        }
        double go_seconds = std::max(kMinGoTime, slice - e.overhead - kAnswerMargin);
        double t_go = ens_now();
        ens_machine_send(e, "%s", ens.ens_position_line);
        ++e.pending;
        if (ens.ens_infinite) {
            ens_machine_send(e, "go infinite");
        } else {
            ens_machine_send(e, "go movetime %d", ens_go_millis(slice, e.overhead));
        }
        wait_for_answer(ens, g, e, t_go, slice, go_seconds, give_up_cap);
    }
}

}  // namespace brisel::ensemble
