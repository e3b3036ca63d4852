/*
 * Creates the search threads, starts searches on them and picks the thread whose result counts.
 * set chooses NUMA nodes, builds the history tables for each node and then the threads;
 * start_thinking copies the root set-up into every searcher and wakes thread 0 alone. Thread 0 is
 * the main one, and start_helpers and wait_for_helpers deal with those from index 1 up. A new
 * set-up or search first waits until thread 0 is idle.
 */
#include "kelno/search/thread_pool.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "kelno/search/movegen.h"
#include "kelno/search/options.h"
#include "kelno/search/uci_text.h"

namespace kelno {

ThreadPool::~ThreadPool() {
    if (!threads.empty()) {
        // The stop flag is raised before the wait, since a search without a limit would not end by
        // itself.
        stop = true;
        threads[0]->wait_until_idle();
    }
    threads.clear();
}

void ThreadPool::set(const NumaTopology& topology, SharedState shared, const UpdateContext& updates) {
    if (!threads.empty()) {
        threads[0]->wait_until_idle();
        for (auto& t : threads) t.reset();  // in pool order
        threads.clear();
        bound_nodes.clear();
    }
    const std::size_t requested = std::size_t(std::int64_t(shared.options.lookup("Threads").as_int()));
    // Zero threads leave the pool empty; the functions that use threads[0] directly need at least
    // one.
    if (requested == 0) return;

    // Whether threads are bound to NUMA nodes.
    const std::string policy = shared.options.lookup("NumaPolicy").as_text();
    bool bound;
    if (policy == "none") {
        bound = false;
    } else if (policy == "auto") {
        if (topology.binding_requested()) {
            bound = true;
        } else if (requested == 1 || topology.node_count() == 0) {
            bound = false;
        } else {
            // Nodes with more than 0.6 of the largest node's processors count as big. With two
            // nodes of 16, binding starts at 8 threads (8 >= 4 * 2). With nodes of 16 and 8, only
            // one is big (8 / 16 = 0.5), so it starts at 4.
            std::size_t largest = 0;
            for (std::size_t n = 0; n < topology.node_count(); ++n)
                largest = std::max(largest, topology.cpu_count(n));
            std::size_t big = 0;
            for (std::size_t n = 0; n < topology.node_count(); ++n)
                if (double(topology.cpu_count(n)) / double(largest) > 0.6) ++big;
            bound = (requested > largest / 2 || requested >= 4 * big) && topology.node_count() > 1;
        }
    } else {
        bound = true;
    }

    // Node of each thread: the node whose share (assigned + 1) / cpus is smallest.
    if (bound && topology.node_count() == 1) {
        bound_nodes.assign(requested, 0);
    } else if (bound) {
        std::vector<std::size_t> assigned(topology.node_count(), 0);
        for (std::size_t i = 0; i < requested; ++i) {
            std::size_t best = 0;
            float best_share = 0;
            for (std::size_t n = 0; n < topology.node_count(); ++n) {
                // With nodes of 16 and 8 processors, thread 0 compares 1/16 with 1/8 and takes
                // node 0. Thread 1 finds 2/16 equal to 1/8, and the strict comparison keeps the
                // lower node 0. Thread 2 compares 3/16 with 1/8 and takes node 1.
                const float share = float(assigned[n] + 1) / float(topology.cpu_count(n));
                if (n == 0 || share < best_share) {
                    best = n;
                    best_share = share;
                }
            }
            bound_nodes.push_back(best);
            ++assigned[best];
        }
    } else {
        bound_nodes.clear();
        bound_nodes.shrink_to_fit();
    }

    std::map<std::size_t, std::size_t> node_totals;
    for (std::size_t n : bound_nodes) ++node_totals[n];
    // Unbound threads are all counted on node 0, which matches the node they are given below.
    if (bound_nodes.empty()) node_totals[0] = requested;

    shared.node_tables.clear();
    for (const auto& [node, count] : node_totals) {
        if (shared.node_tables.count(node)) continue;
        auto build = [&shared, node = node, count = count] {
            shared.node_tables[node] = std::make_unique<NumaNodeHistoryTables>(count);
        };
        if (bound) {
            topology.run_on_node(node, [&topology, node = node, &build] {
                topology.bind_current_thread(node);
                build();
            });
        } else {
            build();
        }
    }

    // Numbers the threads within their node: for nodes 0, 0, 1 the indices are 0, 1, 0. The loop
    // ends because create lengthens the pool, so it relies on run_on_node having finished the call
    // when it returns.
    std::map<std::size_t, std::size_t> running_index;
    while (threads.size() < requested) {
        const std::size_t i = threads.size();
        const std::size_t node = bound ? bound_nodes[i] : 0;
        auto create = [&] {
            std::unique_ptr<ISearchManager> manager;
            if (i == 0)
                manager = std::make_unique<SearchManager>(updates);
            else
                manager = std::make_unique<NullSearchManager>();
            const OptionalThreadToNumaNodeBinder binder{bound ? &topology : nullptr, node};
            const std::size_t node_count = node_totals[node];
            const std::size_t index_in_node = running_index[node]++;
            threads.push_back(
                std::make_unique<Thread>(shared, std::move(manager), i, index_in_node, node_count, binder));
        };
        if (bound) {
            topology.run_on_node(node, [&] {
                topology.bind_current_thread(node);
                create();
            });
        } else {
            create();
        }
    }

    reset_workers();
    threads[0]->wait_until_idle();
}

void ThreadPool::reset_workers() {
    // All threads are given their clearing job before the first wait, so they clear in parallel.
    // The manager's fields are written only once every thread is idle.
    for (auto& t : threads) t->clear_worker();
    for (auto& t : threads) t->wait_until_idle();
    SearchManager& m = main_search_manager();
    m.previous_time_reduction = 0.85;
    m.poll_countdown = 0;
    m.best_previous_score = value_infinite;
    m.best_previous_average_score = value_infinite;
    m.game_time_scale = -1.0;
    m.time.reset_node_budget();
}

void ThreadPool::start_thinking(const OptionsMap& options, Position& pos, std::unique_ptr<StateList> states,
                                LimitsType limits) {
    Thread& main = *threads[0];
    // A second "go" while a search runs would otherwise wait for ever on an infinite or
    // pondering search: stop it, so that it reports its move, then start the new one.
    stop = true;
    main.wait_until_idle();

    // The flags are lowered only after the wait; lowered earlier, the old search could miss the
    // stop.
    aborted_search = false;
    stop = false;
    SearchManager& manager = main_search_manager();
    manager.stop_on_ponderhit = false;
    manager.ponder = limits.ponder_mode;
    increase_depth = true;

    // Root moves: the legal search-move texts in their order, else every legal move.
    const MoveList legal(pos);
    std::vector<RootMove> root_moves;
    for (const std::string& text : limits.searchmoves) {
        const PackedMove m = uci_text_to_move(pos, std::string(text));
        if (m && legal.contains(m)) root_moves.emplace_back(m);
    }
    if (root_moves.empty())
        for (PackedMove m : legal) root_moves.emplace_back(m);

    tb_config_ = tablebase_probes.order_root_moves(options, pos, root_moves, false, [] { return false; });

    // Without new states the earlier list is kept. It has to outlive the search, because each root
    // state is a copy of its last element and still links to the states before it.
    if (states && !states->empty()) setup_states = std::move(states);

    const std::string fen = pos.to_fen();
    const bool chess960 = pos.chess960();
    for (auto& t : threads) {
        Searcher* s = &t->searcher();
        // The jobs refer to local variables of this function, so the loop that waits for all
        // threads must come before it returns.
        t->run_job([this, s, &limits, &root_moves, &fen, chess960] {
            s->limits = limits;
            s->best_move_changes = 0;
            s->tb_hits = 0;
            s->nodes = 0;
            s->null_move_verification_ply = 0;
            s->root_depth = 0;
            s->completed_depth = 0;
            s->root_moves = root_moves;
            s->root_pos.set_from_fen(fen, chess960, &s->root_state);
            // This has to follow set_from_fen, which sets up the same root_state: the copy then
            // brings in the move history that a FEN lacks.
            if (setup_states && !setup_states->empty()) s->root_state = setup_states->back();
            s->tb_config = tb_config_;
        });
    }
    for (auto& t : threads) t->wait_until_idle();
    main.start_searching();
}

void ThreadPool::start_helpers() {
    for (std::size_t i = 1; i < threads.size(); ++i) threads[i]->start_searching();
}

void ThreadPool::wait_for_helpers() {
    for (std::size_t i = 1; i < threads.size(); ++i) threads[i]->wait_until_idle();
}

std::uint64_t ThreadPool::total_nodes() const {
    std::uint64_t sum = 0;
    // Relaxed reads suffice for a running count; during a search the sum is no exact picture of
    // one moment.
    for (const auto& t : threads) sum += t->searcher().nodes.load(std::memory_order_relaxed);
    return sum;
}

std::uint64_t ThreadPool::total_tb_hits() const {
    std::uint64_t sum = 0;
    for (const auto& t : threads) sum += t->searcher().tb_hits.load(std::memory_order_relaxed);
    return sum;
}

void ThreadPool::replicate_networks() {
    for (auto& t : threads) t->searcher().ensure_network_replica();
}

std::vector<std::size_t> ThreadPool::threads_per_numa_node() const {
    if (bound_nodes.empty()) return {};
    // The list reaches to the highest node in use, with 0 for gaps: nodes 0, 0, 2 give 2, 0, 1.
    std::vector<std::size_t> counts(*std::max_element(bound_nodes.begin(), bound_nodes.end()) + 1, 0);
    for (std::size_t n : bound_nodes) ++counts[n];
    return counts;
}

// Each thread votes for the first move of its best line, and the votes for the same move add up.
// Every searcher must have a root move with a non-empty line.
Thread* ThreadPool::vote_best_thread() {
    auto first = [](Thread* t) -> const RootMove& { return t->searcher().root_moves[0]; };
    auto proven_win = [](Value s) { return s > value_max_eval; };
    auto proven_loss = [](Value s) { return s < -value_max_eval && s != -value_infinite; };

    Thread* best = threads[0].get();
    Value min_score = value_none;
    for (auto& t : threads) min_score = std::min(min_score, first(t.get()).score);
    auto weight = [&](Thread* t) {
        // With scores 30 and 10 at depths 12 and 10, the weights are (20 + 14) * 12 = 408 and (0 +
        // 14) * 10 = 140. The 14 lets the lowest-scored thread still count.
        return (first(t).score - min_score + 14) * t->searcher().completed_depth;
    };
    std::unordered_map<std::uint16_t, std::int64_t> votes(
        2 * std::min(threads[0]->searcher().root_moves.size(), threads.size()));
    for (auto& t : threads) votes[first(t.get()).pv[0].raw()] += weight(t.get());
    auto pv_weight = [&](Thread* t) { return first(t).pv.size() > 2 ? weight(t) : 0; };

    for (auto& owned : threads) {
        Thread* t = owned.get();
        const Value best_score = first(best).score, score = first(t).score;
        const std::int64_t t_votes = votes[first(t).pv[0].raw()], best_votes = votes[first(best).pv[0].raw()];
        // A proven win gives way only to a higher score, and a proven loss only to a lower proven
        // loss. Otherwise a proven score takes over at once, and ordinary scores go by votes, with
        // ties settled by the weight of threads whose line is longer than two moves. A score of
        // -value_infinite never takes over.
        if (proven_win(best_score)) {
            if (score > best_score) best = t;
        } else if (proven_loss(best_score)) {
            if (proven_loss(score) && score < best_score) best = t;
        } else if (proven_win(score) || proven_loss(score) ||
                   (score >= -value_max_eval &&
                    (t_votes > best_votes || (t_votes == best_votes && pv_weight(t) > pv_weight(best))))) {
            best = t;
        }
    }
    return best;
}

}  // namespace kelno
