/*
 * Runs jobs on a native thread through a single job slot. The flag searching_, guarded by mutex_,
 * is true from the moment a job is placed until the job loop comes round again, and wake_ signals
 * changes in both directions. Callers wait for the flag to fall, the loop waits for it to rise.
 * Building, resetting and starting the searcher are all jobs, so they run on the thread itself.
 */
#include "kelno/search/thread.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "kelno/search/options.h"
#include "kelno/search/search_memory.h"

namespace kelno {

// The searcher was built by placement new in a block from search_memory_alloc, so its destructor
// is called by hand and the block goes back to the matching free.
void Thread::SearcherRelease::operator()(Searcher* s) const {
    if (!s) return;
    s->~Searcher();
    search_memory_free(s);
}

Thread::Thread(const SharedState& shared, std::unique_ptr<ISearchManager> manager, std::size_t thread_index,
               std::size_t numa_thread_index, std::size_t numa_thread_count,
               OptionalThreadToNumaNodeBinder binder)
    : thread_index_(thread_index),
      numa_thread_index_(numa_thread_index),
      numa_thread_count_(numa_thread_count),
      configured_threads_(std::size_t(shared.options.lookup("Threads").as_int())) {
    native_thread_ = NativeThread([this] { job_loop(); }, search_thread_stack_bytes);
    numa_node_ = 0;
    // searching_ starts as true, so this returns only when the loop has reached its first wait.
    wait_until_idle();
    // The job refers to the constructor's own parameters; the wait after it keeps them alive until
    // the job has ended.
    run_job([this, binder, &shared, &manager] { build_searcher(binder, shared, manager); });
    wait_until_idle();
}

Thread::~Thread() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return !searching_; });
        exiting_ = true;
        searching_ = true;  // wakes the job loop, which sees exiting and ends
    }
    wake_.notify_all();
    native_thread_.join();
}

void Thread::build_searcher(const OptionalThreadToNumaNodeBinder& binder, const SharedState& shared,
                            std::unique_ptr<ISearchManager>& manager) {
    // Binding comes first so that the block is allocated and first written from the chosen node.
    if (binder.topology) binder.topology->bind_current_thread(binder.node);
    numa_node_ = binder.node;
    void* block = search_memory_alloc(sizeof(Searcher));
    if (!block) {
        // Every thread needs its searcher; without one the engine cannot search at all.
        std::fprintf(stderr, "Failed to allocate %zu bytes for a search thread.\n", sizeof(Searcher));
        std::exit(1);
    }
    searcher_.reset(new (block) Searcher(shared, std::move(manager), thread_index_, numa_thread_index_,
                                         numa_thread_count_, numa_node_));
}

void Thread::job_loop() {
    while (true) {
        std::unique_lock<std::mutex> lock(mutex_);
        searching_ = false;
        // Everyone waiting on this thread is told at once: a single wake-up could reach a
        // thread that keeps waiting and be lost for the one that should proceed.
        wake_.notify_all();
        wake_.wait(lock, [this] { return searching_; });
        if (exiting_) return;
        // The slot is emptied under the lock, but the job runs without it, so idle() can answer
        // meanwhile.
        std::function<void()> job = std::move(job_);
        job_ = nullptr;
        lock.unlock();
        if (job) job();
    }
}

void Thread::run_job(std::function<void()> job) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A job must not call this on its own thread: the flag falls only after that job returns.
        wake_.wait(lock, [this] { return !searching_; });
        job_ = std::move(job);
        searching_ = true;
    }
    wake_.notify_all();
}

void Thread::wait_until_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !searching_; });
}

bool Thread::idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !searching_;
}

void Thread::start_searching() {
    run_job([this] { searcher_->start_searching(); });
}

void Thread::clear_worker() {
    run_job([this] { searcher_->reset(); });
}

}  // namespace kelno
