/*
 * Checks the topology functions against the machine the tests run on, so the live tests assert
 * only general properties such as order and non-empty sets, and two of them skip when the system
 * reports nothing. The combination of affinity sources is tested with fixed sets instead.
 */
#include "platform/memory/processor_topology.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Platform::Memory {
namespace {

TEST(ProcessorTopology, ProcessorsArePresentInIncreasingOrder) {
    EXPECT_GE(system_thread_count(), 1u);
    const auto processors = processors_with_numa_node();
    // Some systems (wine among them) name no node for any processor; the NUMA model then falls
    // back to one node of system_thread_count processors.
    if (processors.empty()) GTEST_SKIP() << "the system reports no processor with a NUMA node";
    for (std::size_t i = 1; i < processors.size(); ++i) EXPECT_LT(processors[i - 1].cpu, processors[i].cpu);
}

TEST(ProcessorTopology, L3DomainsWhenReportedAreNonEmptySets) {
    const auto domains = l3_cache_cpu_sets();
    if (!domains) GTEST_SKIP() << "the system reports no L3 cache";
    for (const CpuSet& d : *domains) EXPECT_FALSE(d.empty());
}

TEST(StartupAffinityRecord, AllowedCpusCombinesTheTwoSources) {
    StartupAffinity a;
    // With neither source set there is no restriction, so the result is nullopt.
    EXPECT_FALSE(a.allowed_cpus());
    a.process_affinity_cpus = CpuSet{1, 3};
    EXPECT_EQ(a.allowed_cpus(), (CpuSet{1, 3}));
    a.cpu_set_masks_cpus = CpuSet{3, 4};
    EXPECT_EQ(a.allowed_cpus(), (CpuSet{3}));
    a.cpu_set_masks_cpus = CpuSet{5};
    ASSERT_TRUE(a.allowed_cpus());
    EXPECT_TRUE(a.allowed_cpus()->empty());  // present and empty
    a.process_affinity_cpus.reset();
    EXPECT_EQ(a.allowed_cpus(), (CpuSet{5}));
}

TEST(ProcessorTopology, AThreadCanBeBoundToTheProcessorsItMayUse) {
    const StartupAffinity affinity = get_process_affinity();
    CpuSet cpus;
    CpuIndex highest = 0;
    std::vector<CpuIndex> present;
    for (const ProcessorNode& p : processors_with_numa_node()) present.push_back(p.cpu);
    // Without node data, processors are assumed to be numbered from 0 up to the thread count.
    if (present.empty())
        for (CpuIndex c = 0; c < system_thread_count(); ++c) present.push_back(c);
    const auto allowed = affinity.allowed_cpus();
    for (CpuIndex c : present) {
        if (!allowed || allowed->count(c)) cpus.insert(c);
        // Taken over all present processors, not just the allowed ones, so it is never below an
        // index in cpus.
        highest = std::max(highest, c);
    }
    ASSERT_FALSE(cpus.empty());
    bool bound = false, empty_refused = false;
    // Binding happens on a separate thread, so the test runner keeps its own affinity. The flags
    // are read only after join().
    std::thread worker([&] {
        bound = bind_current_thread_to_cpus(cpus, highest, false);
        empty_refused = !bind_current_thread_to_cpus({}, highest, false);
    });
    worker.join();
    EXPECT_TRUE(bound);
    EXPECT_TRUE(empty_refused);
}

}  // namespace
}  // namespace Platform::Memory
