/*
 * Turns the system's processor list, its L3 caches or a text into numbered nodes of CPUs, then
 * spreads and binds threads by them. Detection tries L3 domains when the policy asks for them,
 * falls back to the system's NUMA nodes, and sends the outcome through regrouped(), which closes
 * gaps in the numbering. add_cpu keeps nodes, node_by_cpu and highest_cpu_index in step, so nodes
 * are built through it. Affinity and thread count are read once at start-up and shared by
 * detection and binding.
 */
#include "kelno/eval/numa_config.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <thread>

namespace Kelno::Eval {
namespace {

// CPU indices of real processors stay below 65,536 groups x 64.
constexpr CpuIndex kCpuIndexLimit = CpuIndex{65536} * 64;

StartupValues compute_startup_values() {
    StartupValues v;
    v.affinity = Platform::Memory::get_process_affinity();
    // An unreadable process affinity counts like a present one: both select the old affinity API
    // in bind_current_thread.
    v.use_old_affinity_api =
        v.affinity.process_affinity_cpus.has_value() || !v.affinity.process_affinity_determinate;
    v.system_thread_count = Platform::Memory::system_thread_count();
    return v;
}

// Recorded before main, so that no thread of this program has changed its affinity yet.
[[maybe_unused]] const StartupValues& recorded_at_start = startup_values();

// Renumbers the non-empty nodes from 0 and splits every node at processor-group boundaries.
NumaConfig regrouped(const NumaConfig& working) {
    NumaConfig result;
    NumaIndex next = 0;
    for (const CpuSet& node : working.nodes) {
        if (node.empty()) continue;
        std::optional<CpuIndex> previous_group;
        for (CpuIndex cpu : node) {
            // A group is 64 CPUs, and CPUs come in ascending order, so a group once left is not
            // met again within the node. A node of CPUs 0-127 becomes two: CPU 63 is in group 0,
            // CPU 64 in group 1, and that change raises next.
            const CpuIndex group = cpu >> 6;
            if (previous_group && *previous_group != group) ++next;
            previous_group = group;
            result.add_cpu(next, cpu);
        }
        // Nodes skipped above use up no number, which is what closes the gaps.
        ++next;
    }
    return result;
}

// An unsigned decimal number after optional white space; stops at the first non-digit.
std::optional<CpuIndex> parse_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    // An empty piece, such as the one left of the dash in "-5", is no number, so read_text passes
    // the item over.
    if (i == text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    CpuIndex value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const CpuIndex digit = static_cast<CpuIndex>(text[i] - '0');
        // Tested before multiplying, so the sum below cannot wrap around.
        if (value > (std::numeric_limits<CpuIndex>::max() - digit) / 10) return std::nullopt;  // does not fit
        value = value * 10 + digit;
    }
    return value;
}

// Keeps empty pieces, so n separators give n + 1 pieces: "1-2-3" gives three, which read_text
// takes for neither number nor range. The pieces are views and stay valid only as long as the
// characters of text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

// A function-local static gives complete values to whichever static initialiser asks first,
// whatever the order in which source files are initialised.
const StartupValues& startup_values() {
    static const StartupValues values = compute_startup_values();
    return values;
}

// The system is queried at the first call; later calls get the same stored topology.
const SystemTopology& SystemTopology::of_this_machine() {
    static const SystemTopology topology = [] {
        SystemTopology t;
        t.processors = Platform::Memory::processors_with_numa_node();
        t.l3_caches = Platform::Memory::l3_cache_cpu_sets();
        t.system_thread_count = startup_values().system_thread_count;
        return t;
    }();
    return topology;
}

// The first node to claim a CPU keeps it. The test comes before the resize, so a refused CPU
// changes nothing, not even the number of nodes.
bool NumaConfig::add_cpu(NumaIndex node, CpuIndex cpu) {
    if (node_by_cpu.count(cpu) != 0) return false;
    if (nodes.size() <= node) nodes.resize(node + 1);
    nodes[node].insert(cpu);
    node_by_cpu[cpu] = node;
    highest_cpu_index = std::max(highest_cpu_index, cpu);
    return true;
}

NumaConfig NumaConfig::detect_system_nodes(NumaDetectionPolicy policy, bool follow_affinity) {
    const std::optional<CpuSet> allowed =
        follow_affinity ? startup_values().affinity.allowed_cpus() : std::optional<CpuSet>();
    return detect_system_nodes(policy, allowed, follow_affinity, SystemTopology::of_this_machine());
}

NumaConfig NumaConfig::detect_system_nodes(NumaDetectionPolicy policy, const std::optional<CpuSet>& allowed,
                                           bool follow_affinity, const SystemTopology& system) {
    std::optional<NumaConfig> working;
    // detect_l3_domains calls back here with the NumaNodes policy; skipping this step for that
    // kind is what ends the recursion.
    if (policy.kind != NumaDetectionPolicy::Kind::NumaNodes) {
        // With a bundle size of 0 no two non-empty domains fit together, so each L3 domain stays a
        // node of its own.
        const std::uint64_t bundle =
            policy.kind == NumaDetectionPolicy::Kind::L3Domains ? 0 : policy.bundle_size;
        working = detect_l3_domains(follow_affinity, bundle, allowed, system);
    }
    if (!working) {
        working.emplace();
        for (const auto& p : system.processors) {
            if (allowed && allowed->count(p.cpu) == 0) continue;
            working->add_cpu(p.node, p.cpu);  // skips a CPU already assigned
        }
    }
    NumaConfig result = regrouped(*working);
    // No CPU is left, for instance when allowed matches none of the listed processors: use one
    // node with CPUs 0 to system_thread_count - 1.
    if (result.nodes.empty()) return single_node(system.system_thread_count);
    result.custom_affinity = !follow_affinity;
    return result;
}

std::optional<NumaConfig> NumaConfig::detect_l3_domains(bool follow_affinity, std::uint64_t bundle_size,
                                                        const std::optional<CpuSet>& allowed,
                                                        const SystemTopology& system) {
    const NumaConfig system_nodes =
        detect_system_nodes(NumaDetectionPolicy::numa_nodes(), allowed, follow_affinity, system);
    if (!system.l3_caches) return std::nullopt;
    std::vector<L3Domain> domains;
    for (const CpuSet& cache : *system.l3_caches) {
        CpuSet cpus;
        for (CpuIndex c : cache)
            if (!allowed || allowed->count(c) != 0) cpus.insert(c);
        if (cpus.empty()) continue;
        // The lowest allowed CPU decides which system node the whole cache belongs to. If it is in
        // no node, the entire L3 result is dropped, not just this cache, and the caller falls back
        // to NUMA nodes.
        const auto node = system_nodes.node_by_cpu.find(*cpus.begin());
        if (node == system_nodes.node_by_cpu.end()) return std::nullopt;
        domains.push_back({node->second, std::move(cpus)});
    }
    if (domains.empty()) return std::nullopt;
    return from_l3_domains(std::move(domains), bundle_size);
}

NumaConfig NumaConfig::from_l3_domains(std::vector<L3Domain> domains, std::uint64_t bundle_size) {
    // Domains are merged only within one system node, and the ordered map numbers the results by
    // ascending system node.
    std::map<NumaIndex, std::vector<CpuSet>> by_node;
    for (L3Domain& d : domains) by_node[d.system_node].push_back(std::move(d.cpus));
    NumaConfig result;
    NumaIndex next = 0;
    for (auto& [node, list] : by_node) {
        // Passes merge neighbours whose CPUs fit in one bundle, until a pass merges nothing.
        bool merged = true;
        while (list.size() > 1 && merged) {
            merged = false;
            // After a merge the loop moves on to the next pair, so bundles may need several passes
            // to grow. With a bundle size of 32, four domains of 8 CPUs become 16 and 16 in the
            // first pass and 32 in the second; 24 and 16 would stay apart, as 40 is too many.
            for (std::size_t k = 1; k < list.size(); ++k) {
                if (list[k - 1].size() + list[k].size() <= bundle_size) {
                    list[k - 1].insert(list[k].begin(), list[k].end());
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                    merged = true;
                }
            }
        }
        for (const CpuSet& cpus : list) {
            // A CPU listed under two caches stays with the first, because add_cpu ignores the
            // repeat. regrouped() later removes a node left empty by this.
            for (CpuIndex c : cpus) result.add_cpu(next, c);
            ++next;
        }
    }
    result.custom_affinity = false;
    return result;
}

NumaConfig NumaConfig::single_node(std::uint64_t cpu_count) {
    NumaConfig result;
    for (CpuIndex c = 0; c < cpu_count; ++c) result.add_cpu(0, c);
    result.custom_affinity = false;
    return result;
}

std::optional<NumaConfig> NumaConfig::read_text(std::string_view text, const std::set<CpuIndex>* present,
                                                std::string* problem) {
    NumaConfig result;
    result.custom_affinity = true;
    if (text.empty()) return result;
    NumaIndex next = 0;
    // "0-3,8:4-7" gives node 0 the CPUs 0 to 3 and 8, and node 1 the CPUs 4 to 7.
    for (std::string_view node_text : split(text, ':')) {
        if (node_text.empty()) continue;
        bool any = false;
        for (std::string_view item : split(node_text, ',')) {
            const std::vector<std::string_view> pieces = split(item, '-');
            std::optional<CpuIndex> first, last;
            if (pieces.size() == 1) {
                first = last = parse_number(pieces[0]);
            } else if (pieces.size() == 2) {
                first = parse_number(pieces[0]);
                last = parse_number(pieces[1]);
            }
            // Not a number or a range, a reversed range, or beyond any real processor: nothing.
            if (!first || !last || *last < *first || *last >= kCpuIndexLimit) continue;
            // The limit on last also makes this loop end: a last equal to the type's maximum could
            // never be passed.
            for (CpuIndex c = *first; c <= *last; ++c) {
                if (present != nullptr && present->count(c) == 0) {
                    if (problem != nullptr) *problem = "processor " + std::to_string(c) + " is not present";
                    return std::nullopt;
                }
                // Overlapping ranges fail here too: "0-3:2-5" stops at processor 2.
                if (!result.add_cpu(next, c)) {
                    if (problem != nullptr) *problem = "processor " + std::to_string(c) + " is named twice";
                    return std::nullopt;
                }
                any = true;
            }
        }
        // A node text without a valid item uses up no number, so "x:0-3" puts CPUs 0 to 3 into
        // node 0.
        if (any) ++next;
    }
    return result;
}

NumaConfig NumaConfig::from_text(std::string_view text) {
    std::optional<NumaConfig> result = read_text(text, nullptr, nullptr);
    // Without a set of present processors, a CPU named twice is the only cause of failure left.
    if (!result) std::exit(1);
    return std::move(*result);
}

// Writes the form read_text accepts. system_node_key hashes this text, so a change of format also
// changes the names of shared copies, and programs using different formats would no longer share
// them.
std::string NumaConfig::to_text() const {
    std::string text;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        if (n > 0) text += ':';
        bool first_run = true;
        for (auto it = nodes[n].begin(); it != nodes[n].end();) {
            const CpuIndex start = *it;
            CpuIndex end = start;
            // Leaves the iterator at the start of the next run, which is why the outer loop has no
            // step of its own.
            for (++it; it != nodes[n].end() && *it == end + 1; ++it) end = *it;
            if (!first_run) text += ',';
            first_run = false;
            text += std::to_string(start);
            if (end != start) text += '-' + std::to_string(end);
        }
    }
    return text;
}

bool NumaConfig::advises_binding(std::uint64_t threads) const {
    if (threads == 1 || nodes.empty()) return false;
    std::uint64_t largest = 0;
    for (const CpuSet& n : nodes) largest = std::max<std::uint64_t>(largest, n.size());
    std::uint64_t large_nodes = 0;
    // Only nodes above 60% of the largest count as large. With two nodes of 16 CPUs, 8 threads
    // reach 4 * 2 and binding is advised, while 7 meet neither condition. Beside a node of 16, one
    // of 10 counts (0.625) and one of 9 does not (0.5625).
    for (const CpuSet& n : nodes)
        if (static_cast<double>(n.size()) / static_cast<double>(largest) > 0.6) ++large_nodes;
    return (threads > largest / 2 || threads >= 4 * large_nodes) && nodes.size() > 1;
}

std::vector<NumaIndex> NumaConfig::distribute_threads(std::uint64_t threads) const {
    std::vector<NumaIndex> result;
    if (nodes.size() <= 1) return std::vector<NumaIndex>(threads, 0);
    std::vector<std::uint64_t> occupancy(nodes.size(), 0);
    for (std::uint64_t t = 0; t < threads; ++t) {
        NumaIndex best = 0;
        float best_fill = std::numeric_limits<float>::infinity();
        for (NumaIndex i = 0; i < nodes.size(); ++i) {
            // Share of the node in use if it took this thread. The strict comparison gives ties to
            // the lower index: nodes of 16 and 8 CPUs receive six threads as 0, 0, 1, 0, 0, 1. An
            // empty node divides by zero, yields infinity and is not chosen.
            const float fill = static_cast<float>(occupancy[i] + 1) / static_cast<float>(nodes[i].size());
            if (fill < best_fill) {
                best_fill = fill;
                best = i;
            }
        }
        result.push_back(best);
        ++occupancy[best];
    }
    return result;
}

void NumaConfig::bind_current_thread(NumaIndex node) const {
    if (node >= nodes.size() || nodes[node].empty()) std::exit(1);
    // The highest index is that of the whole configuration, not of this node.
    if (!Platform::Memory::bind_current_thread_to_cpus(nodes[node], highest_cpu_index,
                                                       startup_values().use_old_affinity_api))
        std::exit(1);
}

void NumaConfig::execute_on_numa_node(NumaIndex node, const std::function<void()>& task) const {
    // Binding happens on the temporary thread, so the caller's own affinity stays as it was. The
    // join keeps the captured references valid while the task runs.
    std::thread worker([&] {
        bind_current_thread(node);
        task();
    });
    worker.join();
}

void NumaReplicaRegistry::set_config(NumaConfig config) {
    // Installed before the notifications, because the objects read the new configuration back
    // through config(). An object must not unregister itself while being told, as that would
    // invalidate the loop's iterator.
    config_ = std::move(config);
    for (NumaReplicatedBase* object : registered_) object->numa_config_changed();
}

}  // namespace Kelno::Eval
