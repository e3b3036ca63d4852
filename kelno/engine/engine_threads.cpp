// Engine operations: search threads, the transposition table and the NUMA texts.
#include <iostream>
#include <set>
#include <vector>

#include "kelno/engine/engine.h"
#include "kelno/engine/numa_policy_check.h"
#include "kelno/search/history.h"
#include "kelno/search/search_memory.h"
#include "kelno/search/searcher.h"
#include "platform/memory/large_pages.h"

namespace kelno {

using Kelno::Eval::NumaConfig;
using Kelno::Eval::NumaDetectionPolicy;

bool Engine::search_memory_available(std::size_t thread_count) const {
    // Address space is given far beyond the memory behind it: a count whose search memory
    // (the threads' own, their shared statistics, which grow with the count, and the
    // transposition table) exceeds the machine's physical memory would be ended by the
    // system once the threads touch it.
    const std::uint64_t physical = Platform::Memory::physical_memory_bytes();
    // Option Hash is in megabytes; the shift turns 16 into 16,777,216 bytes. The value is widened
    // to 64 bits first so that large tables do not overflow.
    const std::uint64_t table = std::uint64_t(options_.lookup("Hash").as_int()) << 20;
    const std::uint64_t per_thread = sizeof(Searcher) + thread_evaluation_bytes();
    const std::uint64_t wanted_bytes =
        std::uint64_t(thread_count) * per_thread + node_history_bytes(thread_count) + table;
    // A physical size of 0 skips this test and leaves the decision to the trial allocation below.
    if (physical != 0 && wanted_bytes > physical) return false;
    // The threads in use give their memory back before the new ones take theirs: only the
    // difference must be found beside what is held now.
    const std::size_t held = threads_.thread_count();
    // The comparison keeps the unsigned difference from wrapping: going from 4 threads to 8 tries
    // 4 blocks, going from 8 to 2 tries none.
    const std::size_t wanted = thread_count > held ? thread_count - held : 0;
    std::vector<void*> blocks;
    // With the room reserved, push_back cannot throw and lose a block just allocated.
    blocks.reserve(wanted);
    bool available = true;
    // The blocks are held together, as the threads would hold them; freeing each before the next
    // would only show that one fits. The first failure ends the loop.
    for (std::size_t i = 0; i < wanted && available; ++i) {
        void* block = search_memory_alloc(sizeof(Searcher));
        if (block == nullptr)
            available = false;
        else
            blocks.push_back(block);
    }
    // Runs on success and failure alike, so the trial leaves nothing allocated.
    for (void* block : blocks) search_memory_free(block);
    return available;
}

void Engine::rebuild_threads() {
    // The helpers must be finished before set replaces the pool's threads.
    threads_.wait_for_helpers();
    threads_.set(
        numa_topology_,
        SharedState{options_, threads_, transposition_table_, shared_histories_, &evaluation_networks_},
        update_context_);
    // Follows set because the table is resized with the help of the pool. A failure is reported
    // and the rebuild continues.
    if (const auto failure = resize_transposition_table(std::size_t(options_.lookup("Hash").as_int())))
        std::cerr << *failure << std::endl;
    threads_.replicate_networks();
}

std::optional<std::string> Engine::resize_transposition_table(std::size_t size_mb) {
    // A running search would otherwise lose the table it is using.
    wait_until_search_done();
    return transposition_table_.set_size_mb(size_mb, threads_).failure;
}

unsigned Engine::hash_occupancy(int max_age) const {
    return unsigned(transposition_table_.occupancy_permille(max_age));
}

// Named policies take effect directly; other text is treated as a processor list. Whichever is
// installed, the threads are rebuilt, because their placement follows the configuration.
std::optional<std::string> Engine::apply_numa_policy(const std::string& policy) {
    if (policy == "auto" || policy == "system")
        numa_context_.set_config(
            NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), true));
    else if (policy == "hardware")
        numa_context_.set_config(
            NumaConfig::detect_system_nodes(NumaDetectionPolicy::bundled_l3_domains(32), false));
    else if (policy == "none")
        numa_context_.set_config(NumaConfig::single_node(Kelno::Eval::startup_values().system_thread_count));
    else {
        std::set<std::uint64_t> present;
        for (const auto& processor : Kelno::Eval::SystemTopology::of_this_machine().processors)
            present.insert(processor.cpu);
        // Checked before anything is installed, so a refusal returns with the configuration and
        // the threads unchanged, and the text can quote the configuration still in force.
        if (const auto problem = numa_policy_problem(policy, present))
            return "NumaPolicy " + policy + " refused (" + *problem + "); the processors stay " +
                   numa_config_text();
        NumaConfig config = NumaConfig::from_text(policy);
        // Must be set before config is moved into numa_context_.
        config.custom_affinity = true;
        numa_context_.set_config(std::move(config));
    }
    rebuild_threads();
    threads_.replicate_networks();
    return std::nullopt;
}

std::string Engine::numa_config_text() const { return numa_context_.config().to_text(); }

std::string Engine::numa_information_text() const { return "Available processors: " + numa_config_text(); }

// Each pair holds the threads bound to a node and the processors that node has, in node order.
std::vector<std::pair<std::size_t, std::size_t>> Engine::bound_threads_per_node() const {
    const std::vector<std::size_t> counts = threads_.threads_per_numa_node();
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // An empty result means no binding to show, and thread_allocation_text then gives the thread
    // count alone.
    if (counts.empty()) return pairs;
    const auto& nodes = numa_context_.config().nodes;
    // Nodes past the end of counts are listed with 0 threads: counts {4} and two 8-processor nodes
    // become "4/8:0/8" in thread_binding_text.
    for (std::size_t node = 0; node < nodes.size(); ++node)
        pairs.emplace_back(node < counts.size() ? counts[node] : 0, nodes[node].size());
    return pairs;
}

std::string Engine::thread_binding_text() const {
    std::string text;
    for (const auto& [bound, processors] : bound_threads_per_node()) {
        if (!text.empty()) text += ':';
        text += std::to_string(bound) + "/" + std::to_string(processors);
    }
    return text;
}

std::string Engine::thread_allocation_text() const {
    const std::size_t count = threads_.thread_count();
    // Counts of 0 and 1 both take the singular word.
    std::string text = "Using " + std::to_string(count) + (count <= 1 ? " thread" : " threads");
    const std::string binding = thread_binding_text();
    if (!binding.empty()) text += " with NUMA node thread binding: " + binding;
    return text;
}

}  // namespace kelno
