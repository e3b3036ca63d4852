// The top of one search: the main thread plans the time, starts the helpers, waits for the
// end, picks the reported thread and hands the best move to its listener; every thread
// runs the iterations of the root search inside aspiration windows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "kelno/search/movegen.h"
#include "kelno/search/options.h"
#include "kelno/search/searcher.h"
#include "kelno/search/skill.h"
#include "kelno/search/steady_clock.h"
#include "kelno/search/thread_pool.h"
#include "kelno/search/transposition_table.h"
#include "kelno/search/uci_text.h"

namespace kelno {

void Searcher::start_searching() {
    evaluation_reset_to_root(*evaluation);
    if (thread_index != 0) {
        run_iterations();
        return;
    }

    SearchManager& main = main_manager();
    main.time.plan_move(limits, root_pos.side_to_move(), root_pos.game_ply(), options, main.game_time_scale);
    tt.next_generation();

    // Mate or stalemate at the root: a placeholder move keeps root_moves[0] valid for the code
    // below, and its none move keeps the thread vote out.
    if (root_moves.empty()) {
        root_moves.emplace_back(PackedMove::none());
        main.updates.on_no_moves(
            InfoShort{0, ReportedScore::from_value(root_pos.checkers() ? -value_mate : 0, root_pos)});
    } else {
        threads.start_helpers();
        run_iterations();
    }

    // A search that may not end on its own waits for "stop" or the ponder hit.
    while (!threads.stop.load() && (main.ponder.load() || limits.infinite)) std::this_thread::yield();

    // The depth limit ends only the main thread's loop, so the helpers run on until this flag is
    // set. Their node counts and root moves are read only after the wait.
    threads.stop.store(true);
    threads.wait_for_helpers();

    if (limits.nodes_per_ms)
        main.time.spend_nodes(std::int64_t(threads.total_nodes()) - limits.inc[root_pos.side_to_move()]);

    const SkillHandicap skill(options);
    // Another thread's result is taken only for a plain one-line search. Helpers do not obey the
    // depth limit, and only the main thread swaps in the skill pick.
    Searcher* best = this;
    if (options.lookup("MultiPV").as_int() == 1 && !limits.depth && !limits.mate && !skill.enabled() &&
        root_moves[0].pv[0] != PackedMove::none())
        best = &threads.vote_best_thread()->searcher();

    // Carried to the next search, where they seed iteration_scores and the falling-score factor of
    // the time plan.
    main.best_previous_score = best->root_moves[0].score;
    main.best_previous_average_score = best->root_moves[0].average_score;

    if (best != this) main.report_pv(*best, threads, tt, best->completed_depth);

    std::string ponder;
    // The table is asked for a reply only when the line holds no second move; if that fails too,
    // the ponder text stays empty.
    RootMove& chosen = best->root_moves[0];
    if (chosen.pv.size() > 1 || chosen.add_ponder_from_table(tt, root_pos))
        ponder = move_to_uci_text(chosen.pv[1], root_pos.chess960());
    const std::string best_move = move_to_uci_text(chosen.pv[0], root_pos.chess960());
    main.updates.on_best_move(best_move, ponder);
}

// Deepens this thread's own root_moves one iteration at a time. On helpers main is null, so they
// skip reports, skill and time, and stop only on threads.stop or max_depth.
void Searcher::run_iterations() {
    SearchManager* main = thread_index == 0 ? &main_manager() : nullptr;

    SearchStackEntry stack[stack_entries] = {};
    SearchStackEntry* ss = stack + stack_sentinels;
    PackedMove pv[max_ply + 1];
    // The entries before the root get real table pointers and no static score, so looking back
    // past the root meets no null pointer.
    for (int i = stack_sentinels; i > 0; --i) {
        (ss - i)->continuation_table = &continuation_stats[0][0][0][0];
        (ss - i)->continuation_correction_table = &continuation_correction[0][0];
        (ss - i)->static_score = value_none;
    }
    for (int i = 0; i < stack_entries - stack_sentinels; ++i) (ss + i)->ply = i;
    ss->pv = pv;

    std::vector<PackedMove> last_best_pv{PackedMove::none()};
    Value last_best_score = -value_infinite;
    int last_best_move_depth = 0;
    Value best_value = -value_infinite;
    double time_reduction = 1.0, total_best_move_changes = 0;
    int iteration_index = 0;
    int search_again_count = 0;

    if (main)
        main->iteration_scores.fill(main->best_previous_score == value_infinite ? 0
                                                                                : main->best_previous_score);

    SkillHandicap skill(options);
    std::size_t multipv = std::size_t(options.lookup("MultiPV").as_int());
    // Skill needs several lines to choose from: MultiPV 1 becomes 4, or 3 when there are only
    // three root moves.
    if (skill.enabled()) multipv = std::max<std::size_t>(multipv, 4);
    multipv = std::min(multipv, root_moves.size());

    for (auto& row : early_ply_stats) row.fill(97);
    // Old statistics fade a quarter of the way towards 68 instead of being cleared: 468 becomes
    // 368.
    for (auto& row : side_move_stats)
        for (StatEntry& v : row) v = StatEntry((v - 68) * 3 / 4 + 68);

    while (++root_depth <= max_depth && !threads.stop &&
           !(limits.depth && main && root_depth > limits.depth)) {
        if (main) total_best_move_changes *= 0.5;
        for (RootMove& rm : root_moves) rm.previous_score = rm.score;

        pv_index = 0;
        pv_last = 0;
        std::size_t pv_first = 0;
        // When the last iteration set increase_depth to false, the depth is held back: the count's
        // values 0, 1, 2, 3, 4 give reductions of 0, 1, 2, 3, 3.
        if (!threads.increase_depth) ++search_again_count;
        const int depth_reduction = (3 * search_again_count + 3) / 4;

        for (; pv_index < multipv; ++pv_index) {
            // pv_last marks the end of the run of equal tb_rank, so sorting never mixes ranks:
            // ranks 2, 2, 1 give the groups [0, 2) and [2, 3).
            if (pv_index == pv_last) {
                pv_first = pv_index;
                for (pv_last++; pv_last < root_moves.size(); ++pv_last)
                    if (root_moves[pv_last].tb_rank != root_moves[pv_index].tb_rank) break;
            }
            sel_depth = 0;
            int failed_high_count = 0;

            const RootMove& line = root_moves[pv_index];
            // The first half-width varies by thread and grows with the line's past score swings:
            // thread 3 with a mean square of 90,000 gets 5 + 3 + 10 = 18, so an average of 40
            // opens the window 22 to 58.
            int delta =
                5 + int(thread_index % 8) + int(std::uint32_t(std::abs(line.mean_squared_score)) / 9000u);
            const Value average = line.average_score;
            Value alpha = std::max(average - delta, -value_infinite);
            Value beta = std::min(average + delta, value_infinite);
            const Colour us = root_pos.side_to_move();
            // Grows with the average but stays below 142 in size: an average of 91 gives 71 for
            // the side to move and -71 for the other.
            optimism[us] = 142 * average / (std::abs(average) + 91);
            optimism[~us] = -optimism[us];

            while (true) {
                // Each fail high in a row takes one ply off the retry, never below depth 1.
                const int depth = std::max(1, root_depth - failed_high_count - depth_reduction);
                root_delta = beta - alpha;
                best_value = search<NodeType::root>(root_pos, ss, alpha, beta, depth, false);
                // Only moves from pv_index on are sorted, so lines already settled keep their
                // places. This also runs after a stop, before the loop is left.
                std::stable_sort(root_moves.begin() + std::ptrdiff_t(pv_index),
                                 root_moves.begin() + std::ptrdiff_t(pv_last), root_move_before);
                if (threads.stop) break;

                if ((best_value <= alpha || best_value >= beta) && main && multipv == 1 && nodes > 10000000)
                    main->report_pv(*this, threads, tt, root_depth);

                if (best_value <= alpha) {
                    // Fail low: window 22 to 58, delta 18 and score 10 give the new window -8 to
                    // 22. The pending stop on a ponder hit is withdrawn, as the position now needs
                    // more thought.
                    beta = alpha;
                    alpha = std::max(best_value - delta, -value_infinite);
                    failed_high_count = 0;
                    if (main) main->stop_on_ponderhit = false;
                } else if (best_value >= beta) {
                    // Fail high: the same window with score 70 becomes 40 to 88. The next delta is
                    // 18 + 6 = 24.
                    alpha = std::max(alpha, beta - delta);
                    beta = std::min(best_value + delta, value_infinite);
                    ++failed_high_count;
                } else {
                    break;
                }
                delta += delta / 3;
            }

            // Puts the finished lines of this rank group in order, since a later line may have
            // scored better than an earlier one.
            std::stable_sort(root_moves.begin() + std::ptrdiff_t(pv_first),
                             root_moves.begin() + std::ptrdiff_t(pv_index + 1), root_move_before);
            if (main && (threads.stop || pv_index + 1 == multipv || nodes > 10000000) &&
                !(threads.aborted_search && root_moves[0].reported_score < -value_max_eval))
                main->report_pv(*this, threads, tt, root_depth);
            if (threads.stop) break;
        }

        if (!threads.stop) completed_depth = root_depth;

        // An aborted iteration can leave a losing score that was not fully searched. The line and
        // score saved when the best move last changed are put back, and rotating keeps the other
        // moves in order.
        if (threads.aborted_search && root_moves[0].score != -value_infinite &&
            root_moves[0].score < -value_max_eval) {
            const auto it = std::find(root_moves.begin(), root_moves.end(), last_best_pv[0]);
            if (it != root_moves.end()) std::rotate(root_moves.begin(), it, it + 1);
            root_moves[0].pv = last_best_pv;
            root_moves[0].score = root_moves[0].reported_score = last_best_score;
        } else if (root_moves[0].pv[0] != last_best_pv[0]) {
            last_best_pv = root_moves[0].pv;
            last_best_score = root_moves[0].score;
            last_best_move_depth = root_depth;
        }

        if (!main) continue;

        // The limit counts moves and the score counts plies, so a limit of 3 accepts a mate for or
        // against within 6 plies. The two scores differ when the value is only a bound.
        if (limits.mate && root_moves[0].score == root_moves[0].reported_score) {
            const Value s = root_moves[0].score;
            if ((s >= value_tablebase + 1 && value_mate - s <= 2 * limits.mate) ||
                (s != -value_infinite && s <= -(value_tablebase + 1) && value_mate + s <= 2 * limits.mate))
                threads.stop = true;
        }

        if (skill.enabled() && skill.time_to_pick(root_depth)) skill.pick_move(root_moves, multipv);

        // Reading and zeroing in one step counts each thread's changes once; the halving at the
        // top of the loop makes older ones weigh less.
        for (auto& t : threads.threads)
            total_best_move_changes += double(t->searcher().best_move_changes.exchange(0));

        if (limits.uses_time_management() && !threads.stop && !main->stop_on_ponderhit) {
            const std::uint64_t nodes_effort =
                root_moves[0].effort * 100000 / std::max<std::uint64_t>(1, nodes);
            // Falling scores buy time: 30 below both the previous average and the score four
            // iterations ago gives about 1.07, while steady scores give 0.12, raised to 0.57.
            const double falling_eval =
                std::clamp((11.85 + 2.24 * (main->best_previous_average_score - best_value) +
                            0.93 * (main->iteration_scores[iteration_index] - best_value)) /
                               100.0,
                           0.57, 1.70);
            // Rises from about 0.66 just after a change of best move towards 1.53 once it has long
            // stood; as a divisor in reduction it then shortens the search.
            time_reduction =
                0.66 + 0.85 / (0.98 + std::exp(-0.51 * (completed_depth - (last_best_move_depth + 12.15))));
            const double reduction = (1.43 + main->previous_time_reduction) / (2.28 * time_reduction);
            const double instability = 1.02 + 2.14 * total_best_move_changes / double(threads.thread_count());
            const double effort_factor = nodes_effort >= 93340 ? 0.76 : 1.0;
            double total_time =
                double(main->time.soft_limit()) * falling_eval * reduction * instability * effort_factor;
            if (root_moves.size() == 1) total_time = std::min(502.0, total_time);
            const std::int64_t elapsed = main->time.nodes_as_time()
                                             ? std::int64_t(threads.total_nodes())
                                             : steady_now_ms() - main->time.start_time();
            if (double(elapsed) > std::min(total_time, double(main->time.hard_limit()))) {
                // While pondering the clock may not end the search, so the stop is only noted for
                // the ponder hit.
                if (main->ponder)
                    main->stop_on_ponderhit = true;
                else
                    threads.stop = true;
            } else {
                threads.increase_depth = main->ponder || double(elapsed) <= total_time * 0.5;
            }
        }

        // A ring of four: the slot about to be overwritten is the score from four iterations back.
        main->iteration_scores[iteration_index] = best_value;
        iteration_index = (iteration_index + 1) % 4;
    }

    if (!main) return;
    main->previous_time_reduction = time_reduction;
    if (skill.enabled()) {
        // Moves the skill pick to the front, because start_searching reports root_moves[0].
        const PackedMove picked =
            skill.picked_move() ? skill.picked_move() : skill.pick_move(root_moves, multipv);
        const auto it = std::find(root_moves.begin(), root_moves.end(), picked);
        if (it != root_moves.end()) std::swap(root_moves[0], *it);
    }
}

bool RootMove::add_ponder_from_table(const TranspositionTable& table, Position& pos) {
    if (pv[0] == PackedMove::none()) return false;
    StateInfo st;
    const bool gives_check = pos.move_gives_check(pv[0]);
    // make_move only appends threat words, so the count must be emptied first.
    pos.scratch_threat_changes().count = 0;
    pos.make_move(pv[0], st, gives_check, pos.scratch_piece_changes(), pos.scratch_threat_changes(), &table);
    const TableProbe probe = table.find(pos.table_key(pos.key()));
    // The table's move may belong to another position with a matching key, so it is checked
    // against the legal moves while the best move is still on the board.
    if (probe.hit && MoveList(pos).contains(probe.move)) pv.push_back(probe.move);
    pos.unmake_move(pv[0]);
    return pv.size() > 1;
}

}  // namespace kelno
