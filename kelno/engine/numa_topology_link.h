// The search's view of the NUMA nodes, answered from the engine's current configuration.
#pragma once

#include "kelno/eval/numa_config.h"
#include "kelno/search/numa_topology.h"

namespace kelno {

// Answers the search's questions about NUMA nodes by passing them to the configuration that the
// replica registry currently holds. No answer is cached, so a changed configuration shows at the
// next call.
class EngineNumaTopology final : public NumaTopology {
  public:
    explicit EngineNumaTopology(const Kelno::Eval::NumaReplicaRegistry& registry) : registry_(registry) {}

    std::size_t node_count() const override { return registry_.config().node_count(); }
    std::size_t cpu_count(std::size_t node) const override {
        const auto& nodes = registry_.config().nodes;
        // A node beyond the configured list counts as having no processors instead of reading past
        // the vector.
        return node < nodes.size() ? nodes[node].size() : 0;
    }
    bool binding_requested() const override { return registry_.config().custom_affinity; }
    void bind_current_thread(std::size_t node) const override {
        registry_.config().bind_current_thread(node);
    }
    void run_on_node(std::size_t node, const std::function<void()>& job) const override {
        registry_.config().execute_on_numa_node(node, job);
    }

  private:
    // Held by reference, so the registry must outlive this object.
    const Kelno::Eval::NumaReplicaRegistry& registry_;
};

}  // namespace kelno
