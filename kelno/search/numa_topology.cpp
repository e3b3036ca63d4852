/*
 * Counts hardware threads and runs jobs on a worker thread joined before returning, whatever node
 * number is passed.
 */
#include "kelno/search/numa_topology.h"

#include <thread>

#include "kelno/search/thread_launch.h"

namespace kelno {

std::size_t SingleNodeTopology::cpu_count(std::size_t) const {
    // The library may return 0 when the number is unknown.
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

void SingleNodeTopology::run_on_node(std::size_t, const std::function<void()>& job) const {
    NativeThread worker(job, search_thread_stack_bytes);
    worker.join();
}

}  // namespace kelno
