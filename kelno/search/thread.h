// One search thread: a native thread that sleeps in its job loop until it is handed a
// job, runs it, and sleeps again. It owns its Searcher, which its own thread builds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "kelno/search/numa_topology.h"
#include "kelno/search/searcher.h"
#include "kelno/search/thread_launch.h"

namespace kelno {

// The node a new thread binds itself to; no topology: the thread is not bound.
struct OptionalThreadToNumaNodeBinder {
    const NumaTopology* topology = nullptr;
    std::size_t node = 0;
};

class Thread {
  public:
    // Returns once the native thread runs, the searcher exists and the thread is idle.
    Thread(const SharedState& shared, std::unique_ptr<ISearchManager> manager, std::size_t thread_index,
           std::size_t numa_thread_index, std::size_t numa_thread_count,
           OptionalThreadToNumaNodeBinder binder);
    // Waits until the thread is idle, then ends it without running another job.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits until idle, places the job and wakes the thread; returns while it runs.
    void run_job(std::function<void()> job);
    void wait_until_idle();
    // Whether the thread has no job: its search (or other job) has ended.
    bool idle();
    void start_searching();
    void clear_worker();

    Searcher& searcher() { return *searcher_; }
    const Searcher& searcher() const { return *searcher_; }
    std::size_t thread_index() const { return thread_index_; }
    std::size_t numa_node() const { return numa_node_; }
    std::size_t configured_threads() const { return configured_threads_; }

  private:
    struct SearcherRelease {
        void operator()(Searcher* s) const;
    };

    void job_loop();
    void build_searcher(const OptionalThreadToNumaNodeBinder& binder, const SharedState& shared,
                        std::unique_ptr<ISearchManager>& manager);

    std::unique_ptr<Searcher, SearcherRelease> searcher_;
    std::function<void()> job_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t thread_index_;
    std::size_t numa_thread_index_;
    std::size_t numa_thread_count_;
    std::size_t configured_threads_;
    bool exiting_ = false;
    bool searching_ = true;
    NativeThread native_thread_;
    std::size_t numa_node_ = 0;
};

}  // namespace kelno
