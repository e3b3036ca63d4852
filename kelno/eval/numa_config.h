// The model of the machine's processors: which logical CPUs the process may use and how they
// fall into nodes (NUMA nodes of the system, or CPUs under one L3 cache, bundled). It decides
// whether search threads are bound, spreads them over the nodes, binds the calling thread and
// runs tasks on a node. The system's answers come from platform/memory.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/processor_topology.h"

namespace Kelno::Eval {

using Platform::Memory::CpuIndex;
using Platform::Memory::CpuSet;
using NumaIndex = std::uint64_t;

struct NumaDetectionPolicy {
    enum class Kind { NumaNodes, L3Domains, BundledL3Domains };
    Kind kind = Kind::BundledL3Domains;
    std::uint64_t bundle_size = 32;

    static NumaDetectionPolicy numa_nodes() { return {Kind::NumaNodes, 0}; }
    static NumaDetectionPolicy l3_domains() { return {Kind::L3Domains, 0}; }
    static NumaDetectionPolicy bundled_l3_domains(std::uint64_t size) {
        return {Kind::BundledL3Domains, size};
    }
};

struct L3Domain {
    NumaIndex system_node;
    CpuSet cpus;
};

// What detection reads of the system; the real one comes from platform/memory, tests make
// their own.
struct SystemTopology {
    std::vector<Platform::Memory::ProcessorNode> processors;
    std::optional<std::vector<CpuSet>> l3_caches;
    std::uint64_t system_thread_count = 1;

    static const SystemTopology& of_this_machine();
};

// Fixed at program start (before main): the start-up affinity and the values derived from it.
struct StartupValues {
    Platform::Memory::StartupAffinity affinity;
    bool use_old_affinity_api = false;  // process affinity present or unreadable
    std::uint64_t system_thread_count = 1;
};
const StartupValues& startup_values();

class NumaConfig {
  public:
    std::vector<CpuSet> nodes;
    std::map<CpuIndex, NumaIndex> node_by_cpu;
    CpuIndex highest_cpu_index = 0;
    bool custom_affinity = false;

    // Nodes of the system under a policy, filtered by the start-up affinity when
    // `follow_affinity` is set; regrouped so that no node spans two processor groups.
    static NumaConfig detect_system_nodes(NumaDetectionPolicy policy, bool follow_affinity);
    static NumaConfig detect_system_nodes(NumaDetectionPolicy policy, const std::optional<CpuSet>& allowed,
                                          bool follow_affinity, const SystemTopology& system);
    static std::optional<NumaConfig> detect_l3_domains(bool follow_affinity, std::uint64_t bundle_size,
                                                       const std::optional<CpuSet>& allowed,
                                                       const SystemTopology& system);
    static NumaConfig from_l3_domains(std::vector<L3Domain> domains, std::uint64_t bundle_size);
    static NumaConfig single_node(std::uint64_t cpu_count);
    // "0-3,8:4-7" and the like: processor numbers and ranges, separated by commas within a
    // node and by colons between nodes; an item that is no number or range is passed over.
    // Nothing, with the reason in *problem, when a processor is named twice or, given
    // `present`, is not among those.
    static std::optional<NumaConfig> read_text(std::string_view text, const std::set<CpuIndex>* present,
                                               std::string* problem);
    // The same reading; a CPU named twice ends the process with exit status 1.
    static NumaConfig from_text(std::string_view text);
    std::string to_text() const;

    bool advises_binding(std::uint64_t threads) const;
    std::vector<NumaIndex> distribute_threads(std::uint64_t threads) const;
    // Ends the process with exit status 1 when the node does not exist, is empty, or the system
    // refuses the binding.
    void bind_current_thread(NumaIndex node) const;
    // Runs the task on a new thread bound to the node and waits for it.
    void execute_on_numa_node(NumaIndex node, const std::function<void()>& task) const;

    // Adds a CPU to a node (creating empty nodes up to it); false when the CPU already has one.
    bool add_cpu(NumaIndex node, CpuIndex cpu);
    std::uint64_t node_count() const { return nodes.size(); }
};

class NumaReplicatedBase;

// The engine's current configuration and the objects that follow it.
class NumaReplicaRegistry {
  public:
    explicit NumaReplicaRegistry(NumaConfig config) : config_(std::move(config)) {}
    NumaReplicaRegistry(const NumaReplicaRegistry&) = delete;
    NumaReplicaRegistry& operator=(const NumaReplicaRegistry&) = delete;

    const NumaConfig& config() const { return config_; }
    // Installs a configuration, then tells every registered object, in address order.
    void set_config(NumaConfig config);

    void add(NumaReplicatedBase* object) { registered_.insert(object); }
    void remove(NumaReplicatedBase* object) { registered_.erase(object); }
    std::size_t registered_count() const { return registered_.size(); }

  private:
    NumaConfig config_;
    std::set<NumaReplicatedBase*> registered_;
};

// Base of the objects that keep per-node copies: registers while it lives.
class NumaReplicatedBase {
  public:
    explicit NumaReplicatedBase(NumaReplicaRegistry& registry) : registry_(&registry) {
        registry_->add(this);
    }
    virtual void numa_config_changed() {}
    virtual ~NumaReplicatedBase() { registry_->remove(this); }
    NumaReplicatedBase(const NumaReplicatedBase&) = delete;
    NumaReplicatedBase& operator=(const NumaReplicatedBase&) = delete;

  protected:
    const NumaConfig& config() const { return registry_->config(); }
    NumaReplicaRegistry* registry_;
};

}  // namespace Kelno::Eval
