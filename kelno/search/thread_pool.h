// The engine's search threads, main thread first: built from the options "Threads" and
// "NumaPolicy", they share the node statistics of their NUMA node; the pool prepares and
// starts each search, holds its stop flags, and votes for the thread whose result is
// reported.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "kelno/search/limits.h"
#include "kelno/search/numa_topology.h"
#include "kelno/search/search_reports.h"
#include "kelno/search/tablebase.h"
#include "kelno/search/thread.h"

namespace kelno {

class OptionsMap;
class Position;

using StateList = std::deque<StateInfo>;

class ThreadPool {
  public:
    ThreadPool() = default;
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Rebuilds the threads, their node assignment and the node tables.
    void set(const NumaTopology& topology, SharedState shared, const UpdateContext& updates);
    // Prepares a search and starts the main thread; returns while the search runs. A
    // search still running is stopped first, so that it ends with its best move.
    void start_thinking(const OptionsMap& options, Position& pos, std::unique_ptr<StateList> states,
                        LimitsType limits);
    void reset_workers();

    void start_helpers();
    void wait_for_helpers();
    Thread* vote_best_thread();
    SearchManager& main_search_manager() { return threads[0]->searcher().main_manager(); }
    Thread* main_thread() { return threads.empty() ? nullptr : threads[0].get(); }
    std::uint64_t total_nodes() const;
    std::uint64_t total_tb_hits() const;

    void run_job_on(std::size_t index, std::function<void()> job) { threads[index]->run_job(std::move(job)); }
    void wait_until_idle_at(std::size_t index) { threads[index]->wait_until_idle(); }
    bool idle_at(std::size_t index) { return threads[index]->idle(); }
    std::size_t thread_count() const { return threads.size(); }
    void replicate_networks();
    std::vector<std::size_t> threads_per_numa_node() const;

    std::atomic<bool> stop{false};
    std::atomic<bool> aborted_search{false};
    std::atomic<bool> increase_depth{false};
    std::unique_ptr<StateList> setup_states;
    std::vector<std::unique_ptr<Thread>> threads;
    std::vector<std::size_t> bound_nodes;
    TablebaseProbes tablebase_probes;

  private:
    TablebaseRootConfig tb_config_;
};

}  // namespace kelno
