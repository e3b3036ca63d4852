// The main thread's duties during a search: the limit check and the PV reports.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "kelno/search/options.h"
#include "kelno/search/searcher.h"
#include "kelno/search/skill.h"
#include "kelno/search/steady_clock.h"
#include "kelno/search/thread_pool.h"
#include "kelno/search/transposition_table.h"
#include "kelno/search/uci_text.h"

namespace kelno {

namespace {

// The time of the last once-a-second report tick, for the whole process.
std::atomic<std::int64_t>& last_report_time() {
    // Initialised on the first call. Relaxed access is enough because no other data is published
    // through this value.
    static std::atomic<std::int64_t> last{steady_now_ms()};
    return last;
}

}  // namespace

void SearchManager::poll_limits(Searcher& searcher) {
    if (--poll_countdown > 0) return;
    const LimitsType& limits = searcher.limits;
    // A limit of 100,000 nodes polls every 97 calls. Below 1,024 nodes the countdown is 0 and
    // every call polls, so small limits are not overshot by much.
    poll_countdown = limits.nodes ? int(std::min<std::uint64_t>(limits.nodes / 1024, 512)) : 512;

    // When nodes serve as time, elapsed is a node count, and the comparisons with the time limits
    // below are in that unit.
    const std::int64_t elapsed = time.nodes_as_time() ? std::int64_t(searcher.threads.total_nodes())
                                                      : steady_now_ms() - time.start_time();
    const std::int64_t tick = limits.start_time + elapsed;
    if (tick - last_report_time().load(std::memory_order_relaxed) > 999) {
        // Once a second the debug counters would be printed; none exist in this program.
        last_report_time().store(tick, std::memory_order_relaxed);
    }

    // No limit applies while pondering, nor before one iteration is complete, so a stop from here
    // leaves a finished iteration to choose a move from.
    if (ponder) return;
    if (searcher.completed_depth <= 0) return;

    const bool stop_now =
        (limits.uses_time_management() && (elapsed > time.hard_limit() || stop_on_ponderhit)) ||
        (limits.movetime && elapsed >= limits.movetime) ||
        (limits.nodes && searcher.threads.total_nodes() >= limits.nodes);
    if (stop_now) {
        // Set before stop, so that a thread which sees stop also finds aborted_search set.
        searcher.threads.aborted_search.exchange(true);
        searcher.threads.stop.exchange(true);
    }
}

void SearchManager::report_pv(Searcher& searcher, ThreadPool& pool, const TranspositionTable& table,
                              int depth) {
    // Read once before the loop, so all lines of one report show the same totals.
    const std::uint64_t nodes = pool.total_nodes();
    const std::size_t lines = std::min<std::size_t>(std::size_t(searcher.options.lookup("MultiPV").as_int()),
                                                    searcher.root_moves.size());
    std::uint64_t tb_hits = pool.total_tb_hits();
    if (searcher.tb_config.root_in_tablebases) tb_hits += searcher.root_moves.size();
    const bool show_wdl = searcher.options.lookup("UCI_ShowWDL").as_int() != 0;

    for (std::size_t i = 0; i < lines; ++i) {
        RootMove& rm = searcher.root_moves[i];
        // A score still at minus infinity means this iteration has not reached the move. Its line
        // then shows the previous score at the previous depth.
        const bool updated = rm.score != -value_infinite;
        // At depth 1 there is no earlier iteration to fall back on, so only the first line is
        // reported without a score.
        if (depth == 1 && !updated && i > 0) continue;

        const int d = updated ? depth : std::max(1, depth - 1);
        Value v = updated ? rm.reported_score : rm.previous_score;
        // Left as it is, -32,001 would be reported as a mate distance of 1.
        if (v == -value_infinite) v = 0;
        // Mate scores lie beyond value_tablebase and are kept; other scores give way to the
        // tablebase score.
        const bool tb = searcher.tb_config.root_in_tablebases && std::abs(v) <= value_tablebase;
        if (tb) v = rm.tb_score;
        // Bound marks matter only for the line now being searched, and only if its score is fresh
        // and not from the tablebases.
        const bool exact = i != searcher.pv_index || tb || !updated;

        // Covers scores of 31,507 to 31,753 of either sign, unless the score is a mere bound.
        if (std::abs(v) >= value_max_eval + 1 && std::abs(v) <= value_tablebase &&
            (!(rm.score_is_lowerbound || rm.score_is_upperbound) || exact))
            syzygy_extend_pv(searcher.options, searcher.limits, searcher.root_pos, rm, v,
                             pool.tablebase_probes);

        std::string pv;
        for (PackedMove m : rm.pv) pv += move_to_uci_text(m, searcher.root_pos.chess960()) + " ";
        if (!pv.empty()) pv.pop_back();
        const std::string wdl = show_wdl ? wdl_per_mille_text(v, searcher.root_pos) : std::string();
        const std::string bound = rm.score_is_lowerbound   ? "lowerbound"
                                  : rm.score_is_upperbound ? "upperbound"
                                                           : "";

        // The text fields are views of wdl, bound and pv, so these strings must outlive the
        // listener call below.
        InfoFull info;
        info.depth = d;
        info.score = ReportedScore::from_value(v, searcher.root_pos);
        info.sel_depth = rm.sel_depth;
        info.multipv = i + 1;
        info.wdl = wdl;
        info.bound = exact ? std::string_view() : std::string_view(bound);
        // At least 1 ms, which keeps the division for nps defined.
        info.time_ms = std::uint64_t(std::max<std::int64_t>(1, steady_now_ms() - time.start_time()));
        info.nodes = nodes;
        info.nps = nodes * 1000 / info.time_ms;
        info.tb_hits = tb_hits;
        info.pv = pv;
        info.hashfull = table.occupancy_permille(0);
        updates.on_full_info(info);
    }
}

}  // namespace kelno
