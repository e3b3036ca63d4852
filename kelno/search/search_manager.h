// The per-thread search manager. Thread 0 has the SearchManager, which plans the time,
// polls the limits, reports and carries values from one search to the next; the other
// threads have the NullSearchManager, which does nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "kelno/search/score.h"
#include "kelno/search/search_reports.h"
#include "kelno/search/time_keeper.h"

namespace kelno {

class Searcher;
class ThreadPool;
class TranspositionTable;

class ISearchManager {
  public:
    virtual ~ISearchManager() = default;
    virtual void poll_limits(Searcher& searcher) = 0;
};

class NullSearchManager final : public ISearchManager {
  public:
    void poll_limits(Searcher&) override {}
};

class SearchManager final : public ISearchManager {
  public:
    explicit SearchManager(const UpdateContext& update_context) : updates(update_context) {}

    // Stops the search on the hard limit, the move time or the node limit; polls the
    // clock once per 512 calls (fewer with a small node limit).
    void poll_limits(Searcher& searcher) override;

    // One full report per PV line of the searcher's root moves.
    void report_pv(Searcher& searcher, ThreadPool& pool, const TranspositionTable& table, int depth);

    TimeKeeper time;
    double game_time_scale = -1.0;
    int poll_countdown = 0;
    std::atomic<bool> ponder{false};
    std::array<Value, 4> iteration_scores{};
    double previous_time_reduction = 0.85;
    Value best_previous_score = value_infinite;
    Value best_previous_average_score = value_infinite;
    // Read by the search thread and written by the controlling thread: atomic.
    std::atomic<bool> stop_on_ponderhit{false};
    const UpdateContext& updates;
};

}  // namespace kelno
