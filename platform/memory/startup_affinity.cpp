/*
 * Combines the two affinity sources into one set of allowed processors, relying on the sorted
 * order of CpuSet for the intersection.
 */
#include <algorithm>
#include <iterator>
#include <thread>

#include "platform/memory/processor_topology.h"

namespace Platform::Memory {

std::optional<CpuSet> StartupAffinity::allowed_cpus() const {
    if (process_affinity_cpus && cpu_set_masks_cpus) {
        CpuSet both;
        std::set_intersection(process_affinity_cpus->begin(), process_affinity_cpus->end(),
                              cpu_set_masks_cpus->begin(), cpu_set_masks_cpus->end(),
                              std::inserter(both, both.end()));
        // Sources with nothing in common give a present but empty set, unlike nullopt, which means
        // no restriction.
        return both;
    }
    if (process_affinity_cpus) return process_affinity_cpus;
    if (cpu_set_masks_cpus) return cpu_set_masks_cpus;
    return std::nullopt;
}

}  // namespace Platform::Memory
