/*
 * Checks how a NUMA configuration is built from text, from L3 domains and from a processor layout,
 * and how it then distributes threads, advises binding and tells registered objects of a change.
 * Most results are compared through to_text(), so those cases rest on the text form that the first
 * tests pin down. Detection cases pass a hand-made SystemTopology and give the same answer on any
 * machine; the calls without one read the real machine and check only what must hold there. Input
 * that ends the process is run in death tests, which expect exit code 1.
 */
#include "kelno/eval/numa_config.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kelno::Eval {
namespace {

using Platform::Memory::ProcessorNode;

// A colon starts the next node and a comma the next item within a node. CPU 8 is listed with node
// 0 although it lies above all of node 1, so the highest index must come from the whole
// configuration, not from its last node.
TEST(NumaConfigText, ReadsNodesItemsAndRanges) {
    const NumaConfig c = NumaConfig::from_text("0-3,8:4-7");
    ASSERT_EQ(c.node_count(), 2u);
    EXPECT_EQ(c.nodes[0], (CpuSet{0, 1, 2, 3, 8}));
    EXPECT_EQ(c.nodes[1], (CpuSet{4, 5, 6, 7}));
    EXPECT_EQ(c.node_by_cpu.at(8), 0u);
    EXPECT_EQ(c.highest_cpu_index, 8u);
    EXPECT_TRUE(c.custom_affinity);
    EXPECT_EQ(c.to_text(), "0-3,8:4-7");
}

TEST(NumaConfigText, EmptyReversedTrailingAndMalformedPieces) {
    // None of these texts yields a CPU: a reversed range is dropped, not swapped, and a range with
    // two dashes is not cut down to its first part. The result still counts as custom affinity,
    // because it came from text.
    for (const char* text : {"", "3-1", "x", "1-2-3", ","}) {
        const NumaConfig c = NumaConfig::from_text(text);
        EXPECT_EQ(c.node_count(), 0u) << text;
        EXPECT_TRUE(c.custom_affinity) << text;
    }
    EXPECT_EQ(NumaConfig::from_text("0-1:").to_text(), "0-1");
    EXPECT_EQ(NumaConfig::from_text("::2").to_text(), "2");       // empty node texts take no index
    EXPECT_EQ(NumaConfig::from_text(" 5, 7x").to_text(), "5,7");  // white space, then digits only
    EXPECT_EQ(NumaConfig::from_text("99999999999999999999").node_count(), 0u);  // does not fit 64 bits
}

TEST(NumaConfigTextDeathTest, ACpuNamedTwiceEndsTheProcess) {
    // The threadsafe style runs the test program again for the child instead of going on from a
    // bare fork, which matters in a program that also starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(NumaConfig::from_text("0,0"), ::testing::ExitedWithCode(1), "");
    // The clash here is across nodes: 0-2 already holds CPU 1. The line above has it within one
    // node.
    EXPECT_EXIT(NumaConfig::from_text("0-2:1"), ::testing::ExitedWithCode(1), "");
}

TEST(NumaConfigText, WritesRuns) {
    NumaConfig c;
    // CPUs 1 and 2 are neighbours and are written as the run 1-2, while 5 stands alone without a
    // dash.
    c.add_cpu(0, 1);
    c.add_cpu(0, 2);
    c.add_cpu(1, 5);
    EXPECT_EQ(c.to_text(), "1-2:5");
    EXPECT_EQ(NumaConfig().to_text(), "");
    // CPU 2 already belongs to node 0, so adding it to node 1 is refused with false; unlike the
    // same clash in a text, this does not end the process.
    EXPECT_FALSE(c.add_cpu(1, 2));
}

TEST(NumaConfigThreads, DistributionAndBindingAdvice) {
    // The expected split fills both nodes to one half: two threads on the four CPUs of node 0, one
    // on the two CPUs of node 1.
    EXPECT_EQ(NumaConfig::from_text("0-3:4-5").distribute_threads(3), (std::vector<NumaIndex>{0, 0, 1}));
    EXPECT_EQ(NumaConfig::single_node(8).distribute_threads(2), (std::vector<NumaIndex>{0, 0}));
    const NumaConfig two = NumaConfig::from_text("0-15:16-31");
    // Eight threads are exactly half of a 16-CPU node, not more, and binding is still advised;
    // seven are too few. The boundary for this layout therefore lies between 7 and 8.
    EXPECT_TRUE(two.advises_binding(8));
    EXPECT_FALSE(two.advises_binding(7));
    EXPECT_TRUE(two.advises_binding(9));  // more than half of the largest node
    EXPECT_FALSE(two.advises_binding(1));
    // With one node, or none, the answer stays no even where the threads outnumber the CPUs, as 64
    // do on 32.
    EXPECT_FALSE(NumaConfig::single_node(32).advises_binding(64));
    EXPECT_FALSE(NumaConfig().advises_binding(4));
}

TEST(NumaConfigBundling, NeighbouringL3DomainsMergeUpToTheBundleSize) {
    // Builds a domain of the CPUs first to first + count - 1 on the given system node.
    auto domain = [](NumaIndex node, CpuIndex first, CpuIndex count) {
        L3Domain d{node, {}};
        for (CpuIndex c = first; c < first + count; ++c) d.cpus.insert(c);
        return d;
    };
    // Four domains of 8 make exactly 32, so a bundle may reach the limit itself.
    const NumaConfig four = NumaConfig::from_l3_domains(
        {domain(0, 0, 8), domain(0, 8, 8), domain(0, 16, 8), domain(0, 24, 8)}, 32);
    EXPECT_EQ(four.to_text(), "0-31");
    // The first two domains make 24; the third would bring the bundle to 36, above 32, and so
    // starts a node of its own.
    const NumaConfig three =
        NumaConfig::from_l3_domains({domain(0, 0, 12), domain(0, 12, 12), domain(0, 24, 12)}, 32);
    EXPECT_EQ(three.to_text(), "0-23:24-35");
    // A bundle size of 0 turns merging off, even for neighbours on the same system node.
    const NumaConfig unbundled = NumaConfig::from_l3_domains({domain(0, 0, 8), domain(0, 8, 8)}, 0);
    EXPECT_EQ(unbundled.to_text(), "0-7:8-15");
    // Domains of different system nodes never merge; nodes come in system-node order.
    const NumaConfig split = NumaConfig::from_l3_domains({domain(1, 8, 4), domain(0, 0, 4)}, 32);
    EXPECT_EQ(split.to_text(), "0-3:8-11");
    EXPECT_FALSE(split.custom_affinity);
}

// Each processor entry is a CPU index followed by its system node. Without L3 sets the topology
// reports none, and the thread count sizes the single node that detection falls back to.
SystemTopology topology(std::vector<ProcessorNode> processors,
                        std::optional<std::vector<CpuSet>> l3 = std::nullopt, std::uint64_t threads = 8) {
    SystemTopology t;
    t.processors = std::move(processors);
    t.l3_caches = std::move(l3);
    t.system_thread_count = threads;
    return t;
}

TEST(NumaDetection, OneNodePerSystemNodeWithinAGroup) {
    const auto t = topology({{0, 0}, {1, 0}, {2, 1}, {3, 1}});
    const NumaConfig c =
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::numa_nodes(), std::nullopt, true, t);
    EXPECT_EQ(c.to_text(), "0-1:2-3");
    EXPECT_FALSE(c.custom_affinity);
    const NumaConfig hw =
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::numa_nodes(), std::nullopt, false, t);
    // The third argument alone differs from the call above: with false, the same layout is marked
    // as custom affinity.
    EXPECT_TRUE(hw.custom_affinity);
}

TEST(NumaDetection, ANodeSpanningTwoGroupsBecomesTwoNodes) {
    // System node 0 holds CPUs 62 to 65, but a Windows processor group has at most 64 processors,
    // so 62 and 63 fall in group 0 and 64 and 65 in group 1. A thread set confined to one group
    // could not cover them all.
    const auto t = topology({{62, 0}, {63, 0}, {64, 0}, {65, 0}, {66, 1}});
    const NumaConfig c =
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::numa_nodes(), std::nullopt, true, t);
    EXPECT_EQ(c.to_text(), "62-63:64-65:66");
}

TEST(NumaDetection, AffinityFiltersAndAnEmptyResultFallsBackToOneNode) {
    const auto t = topology({{0, 0}, {1, 0}, {2, 1}, {3, 1}}, std::nullopt, 6);
    // The allowed set leaves one CPU of each system node, and both nodes remain, smaller.
    const NumaConfig some =
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::numa_nodes(), CpuSet{1, 3}, true, t);
    EXPECT_EQ(some.to_text(), "1:3");
    // An empty allowed set, unlike nullopt, filters every CPU out. The fallback then takes the
    // thread count of 6, giving 0-5, and not the four listed processors.
    const NumaConfig none =
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::numa_nodes(), CpuSet{}, true, t);
    EXPECT_EQ(none.to_text(), "0-5");
    EXPECT_FALSE(none.custom_affinity);
    // No processor reported at all (as under some emulators): one node of the thread count.
    EXPECT_EQ(NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), std::nullopt, true,
                                              topology({}, std::nullopt, 4))
                  .to_text(),
              "0-3");
}

TEST(NumaDetection, L3DomainsAreBundledWithinTheirSystemNode) {
    const auto t = topology({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}},
                            std::vector<CpuSet>{{0, 1}, {2, 3}, {4, 5}});
    // The first two L3 sets share system node 0 and merge to four CPUs. The third would fit under
    // 32 as well but lies on node 1, so it stays apart.
    EXPECT_EQ(
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), std::nullopt, true, t)
            .to_text(),
        "0-3:4-5");
    EXPECT_EQ(
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::l3_domains(), std::nullopt, true, t).to_text(),
        "0-1:2-3:4-5");
    // An L3 set whose lowest CPU no node holds: the system nodes are used instead.
    const auto odd = topology({{0, 0}, {1, 0}}, std::vector<CpuSet>{{7, 8}});
    EXPECT_EQ(
        NumaConfig::detect_system_nodes(NumaDetectionPolicy::l3_domains(), std::nullopt, true, odd).to_text(),
        "0-1");
}

TEST(NumaDetection, ThisMachineGivesAtLeastOneNode) {
    // The layout depends on the machine, so only the rules that every detected configuration must
    // keep are checked: at least one node, and none of them empty.
    const NumaConfig c = NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), true);
    ASSERT_GE(c.node_count(), 1u);
    EXPECT_FALSE(c.custom_affinity);
    for (const CpuSet& n : c.nodes) EXPECT_FALSE(n.empty());
}

TEST(NumaBinding, ATaskRunsOnANodeThreadAndFinishesBeforeTheCallReturns) {
    const NumaConfig c = NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), true);
    std::thread::id ran_on;
    int value = 0;
    // The task writes plain variables captured by reference. Reading them afterwards is free of a
    // data race only because the call waits for the task to finish.
    c.execute_on_numa_node(0, [&] {
        ran_on = std::this_thread::get_id();
        value = 42;
    });
    EXPECT_EQ(value, 42);
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(NumaBindingDeathTest, MissingOrEmptyNodesEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(NumaConfig().bind_current_thread(0), ::testing::ExitedWithCode(1), "");
    // A single-node configuration has index 0 only, so index 1 is missing even though the node has
    // two CPUs.
    EXPECT_EXIT(NumaConfig::single_node(2).bind_current_thread(1), ::testing::ExitedWithCode(1), "");
}

TEST(NumaRegistry, InstallingAConfigurationTellsEveryRegisteredObject) {
    struct Follower : NumaReplicatedBase {
        using NumaReplicatedBase::NumaReplicatedBase;
        int changes = 0;
        void numa_config_changed() override { ++changes; }
    };
    NumaReplicaRegistry registry(NumaConfig::single_node(1));
    {
        // Construction alone registers both objects. The registry is declared outside the block so
        // that it outlives them.
        Follower a(registry), b(registry);
        EXPECT_EQ(registry.registered_count(), 2u);
        // The counters are read straight after this call, so the objects must be told before it
        // returns.
        registry.set_config(NumaConfig::single_node(2));
        EXPECT_EQ(a.changes, 1);
        EXPECT_EQ(b.changes, 1);
        EXPECT_EQ(registry.config().nodes[0].size(), 2u);
    }
    // Leaving the block destroyed both objects. Had they stayed registered, a later set_config
    // would call into dead objects.
    EXPECT_EQ(registry.registered_count(), 0u);
}

}  // namespace
}  // namespace Kelno::Eval
