// What the system says about its logical processors: which exist and on which NUMA node, which
// share an L3 cache, which the process may run on, and how to keep a thread on a set of them.
//
// CPU index: on Windows, processor group x 64 + number within the group; on Linux, the
// system's CPU number (which also maps to index / 64 and bit index % 64).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace Platform::Memory {

using CpuIndex = std::uint64_t;
using CpuSet = std::set<CpuIndex>;

struct ProcessorNode {
    CpuIndex cpu;
    std::uint64_t node;  // the system's NUMA node number
};

// Every processor present, in increasing CPU index order, with its NUMA node. A system without
// NUMA information reports every processor on node 0.
std::vector<ProcessorNode> processors_with_numa_node();

// The CPU set under each L3 cache, in the system's order (on Windows, the first group mask of
// each level-3 cache record). Absent when the system cannot say.
std::optional<std::vector<CpuSet>> l3_cache_cpu_sets();

// The process's start-up processor affinity, as the two sources show it.
struct StartupAffinity {
    std::optional<CpuSet> process_affinity_cpus;  // absent: no restriction seen
    std::optional<CpuSet> cpu_set_masks_cpus;     // absent: no restriction seen
    bool cpu_set_masks_determinate = true;
    bool process_affinity_determinate = true;

    // Both present: their intersection (present even when empty); one present: that one;
    // neither: absent, meaning no filter.
    std::optional<CpuSet> allowed_cpus() const;
};

// Reads the affinity of the calling (starting) thread and of the process.
StartupAffinity get_process_affinity();

// The larger of the standard library's hardware thread count and the system's count of active
// processors over all groups; at least 1.
std::uint64_t system_thread_count();

// Restricts the calling thread to `cpus` and yields so that it moves at once. On Windows,
// processor-set masks are used when the system has them and `use_old_affinity_api` is false;
// otherwise the group affinity of the group of the lowest CPU (CPUs of other groups are left
// out). `highest_cpu` sizes the processor-set records. Returns false when the system refuses.
bool bind_current_thread_to_cpus(const CpuSet& cpus, CpuIndex highest_cpu, bool use_old_affinity_api);

}  // namespace Platform::Memory
