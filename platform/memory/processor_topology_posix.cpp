// Processor topology on Linux, read from sysfs, and thread affinity through sched calls.
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/memory/processor_topology.h"

namespace Platform::Memory {
namespace {

// A missing file and an empty first line both give an empty string, so callers test only for
// emptiness.
std::string read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A sysfs CPU list such as "0-3,8,10-11".
CpuSet parse_cpu_list(const std::string& text) {
    CpuSet cpus;
    std::size_t i = 0;
    // Reads one decimal number at the shared index i and leaves i on the first character after it.
    // Without a digit there it returns false and i does not move.
    auto number = [&](CpuIndex& value) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            value = value * 10 + static_cast<CpuIndex>(text[i++] - '0');
        return true;
    };
    while (i < text.size()) {
        CpuIndex first = 0, last = 0;
        if (!number(first)) break;
        last = first;
        if (i < text.size() && text[i] == '-') {
            ++i;
            if (!number(last)) break;
        }
        // A lone "8" leaves last equal to first and adds just 8, while a reversed range such as
        // "3-1" adds nothing. The second bound caps one range at 65536 entries, so a garbled line
        // cannot fill memory.
        for (CpuIndex c = first; c <= last && c < first + 65536; ++c) cpus.insert(c);
        if (i < text.size() && text[i] == ',')
            ++i;
        else
            break;
    }
    return cpus;
}

CpuSet present_cpus() {
    CpuSet cpus = parse_cpu_list(read_line("/sys/devices/system/cpu/online"));
    // Without a readable list the processors are taken to be numbered from 0 with no gaps. At
    // least processor 0 is added, so the result is never empty.
    if (cpus.empty()) {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        for (long c = 0; c < (n > 0 ? n : 1); ++c) cpus.insert(static_cast<CpuIndex>(c));
    }
    return cpus;
}

}  // namespace

// Each online processor starts on node 0 and is moved when a node directory lists it, so a system
// without these directories yields a single node 0. The map's key order gives the result in
// increasing processor order.
std::vector<ProcessorNode> processors_with_numa_node() {
    std::map<CpuIndex, std::uint64_t> node_of;
    for (CpuIndex cpu : present_cpus()) node_of[cpu] = 0;
    if (DIR* dir = opendir("/sys/devices/system/node")) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The directory also holds entries that are not nodes: "node0" passes, while "online"
            // and a bare "node" are skipped.
            if (name.size() <= 4 || name.compare(0, 4, "node") != 0 ||
                !std::isdigit(static_cast<unsigned char>(name[4])))
                continue;
            const std::uint64_t node = std::strtoull(name.c_str() + 4, nullptr, 10);
            // The count test matters: plain operator[] would add processors that are not in the
            // online set.
            for (CpuIndex cpu : parse_cpu_list(read_line("/sys/devices/system/node/" + name + "/cpulist")))
                if (node_of.count(cpu)) node_of[cpu] = node;
        }
        closedir(dir);
    }
    std::vector<ProcessorNode> result;
    for (const auto& [cpu, node] : node_of) result.push_back({cpu, node});
    return result;
}

std::optional<std::vector<CpuSet>> l3_cache_cpu_sets() {
    std::vector<CpuSet> domains;
    // Processors that share a cache report the same list, so a set is kept only the first time it
    // turns up. If processors 0 to 3 report "0-3" and 4 to 7 report "4-7", two domains result.
    std::set<CpuSet> seen;
    for (CpuIndex cpu : present_cpus()) {
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache/";
        for (int index = 0; index < 16; ++index) {
            const std::string dir = base + "index" + std::to_string(index) + "/";
            const std::string level = read_line(dir + "level");
            // The first index without a level file ends the search for this processor.
            if (level.empty()) break;
            if (level != "3") continue;
            CpuSet shared = parse_cpu_list(read_line(dir + "shared_cpu_list"));
            if (!shared.empty() && seen.insert(shared).second) domains.push_back(std::move(shared));
        }
    }
    if (domains.empty()) return std::nullopt;
    return domains;
}

StartupAffinity get_process_affinity() {
    StartupAffinity affinity;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // Process id 0 stands for the calling thread, so call this before that thread is bound, or its
    // own binding would be taken for a startup restriction.
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) {
        affinity.process_affinity_determinate = false;
        return affinity;
    }
    CpuSet allowed;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mask)) allowed.insert(static_cast<CpuIndex>(c));
    // Only a mask narrower than the processors present is a restriction.
    if (allowed.empty()) {
        affinity.process_affinity_determinate = false;
    } else if (allowed != present_cpus()) {
        affinity.process_affinity_cpus = std::move(allowed);
    }
    return affinity;
}

std::uint64_t system_thread_count() {
    const std::uint64_t hardware = std::thread::hardware_concurrency();
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const std::uint64_t active = online > 0 ? static_cast<std::uint64_t>(online) : 0;
    const std::uint64_t n = hardware > active ? hardware : active;
    return n > 0 ? n : 1;
}

bool bind_current_thread_to_cpus(const CpuSet& cpus, CpuIndex highest_cpu, bool) {
    // The highest index needs one bit more than its value: 7 needs 8 bits. Sizing the mask at run
    // time lets it go beyond the fixed CPU_SETSIZE.
    const std::size_t count = static_cast<std::size_t>(highest_cpu) + 1;
    cpu_set_t* set = CPU_ALLOC(count);
    if (set == nullptr) return false;
    const std::size_t bytes = CPU_ALLOC_SIZE(count);
    CPU_ZERO_S(bytes, set);
    // Processors above highest_cpu are dropped. If no bit is set, the system refuses the mask and
    // the function returns false.
    for (CpuIndex c : cpus)
        if (c < count) CPU_SET_S(static_cast<int>(c), bytes, set);
    const bool ok = pthread_setaffinity_np(pthread_self(), bytes, set) == 0;
    CPU_FREE(set);
    if (ok) sched_yield();
    return ok;
}

}  // namespace Platform::Memory
