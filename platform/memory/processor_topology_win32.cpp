// Processor topology and thread affinity on Windows: processor groups of up to 64 processors,
// NUMA nodes per processor, cache records, processor-set masks (looked up by name: absent on
// older systems) and group affinities.
#include <windows.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/memory/processor_topology.h"

namespace Platform::Memory {
namespace {

using GetThreadSelectedCpuSetMasksFn = BOOL(WINAPI*)(HANDLE, PGROUP_AFFINITY, USHORT, PUSHORT);
using SetThreadSelectedCpuSetMasksFn = BOOL(WINAPI*)(HANDLE, PGROUP_AFFINITY, USHORT);

// The lookup happens at run time so that the program still loads where the function is absent; the
// caller then gets nullptr and must test for it. GetModuleHandleA takes no reference, so there is
// nothing to free.
template <typename Fn>
Fn kernel32_function(const char* name) {
    HMODULE kernel32 = GetModuleHandleA("Kernel32.dll");
    if (kernel32 == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

// Processor indexes reserve 64 places for each group, however many the group really has: bit 3 of
// group 1 becomes 67. The other functions here use the same numbering, so it must change
// everywhere or nowhere.
void add_mask(CpuSet& cpus, std::uint64_t group, std::uint64_t mask) {
    for (unsigned j = 0; j < 64; ++j)
        if (mask & (std::uint64_t{1} << j)) cpus.insert(group * 64 + j);
}

// The probing of step "several groups": for each group, the process and system masks seen by a
// thread placed on the group's first one or two processors.
void probe_groups(const std::vector<USHORT>& groups, StartupAffinity& affinity) {
    // Results gather in local variables and reach the affinity record only after the last group.
    // An early return therefore leaves process_affinity_cpus unset and only marks the answer as
    // indeterminate.
    bool all_full = true;
    CpuSet cpus;
    for (USHORT g : groups) {
        const DWORD n = GetActiveProcessorCount(g);
        // All ones is the neutral start for the AND below: a bit survives only if it was set in
        // the mask seen from each probed processor.
        std::uint64_t process_bits = ~std::uint64_t{0};
        std::uint64_t system_bits = ~std::uint64_t{0};
        for (DWORD k = 0; k < std::min<DWORD>(n, 2); ++k) {
            GROUP_AFFINITY place{};
            place.Group = g;
            place.Mask = static_cast<KAFFINITY>(std::uint64_t{1} << k);
            DWORD_PTR process_mask = 0, system_mask = 0;
            if (!SetThreadGroupAffinity(GetCurrentThread(), &place, nullptr)) {
                affinity.process_affinity_determinate = false;
                return;
            }
            // Yields between the move and the query, so that the scheduler can put the thread on
            // its new processor before the masks are read.
            SwitchToThread();
            if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
                affinity.process_affinity_determinate = false;
                return;
            }
            process_bits &= process_mask;
            system_bits &= system_mask;
        }
        // One group with a process mask narrower than its system mask is enough to count as a
        // restriction. The bits of all groups are then reported, the full ones included; if all
        // are full, nothing is recorded.
        all_full = all_full && process_bits == system_bits;
        add_mask(cpus, g, process_bits);
    }
    if (!all_full) affinity.process_affinity_cpus = std::move(cpus);
}

}  // namespace

std::vector<ProcessorNode> processors_with_numa_node() {
    std::vector<ProcessorNode> result;
    const WORD groups = GetActiveProcessorGroupCount();
    // Asks for each of the 64 possible numbers in a group and skips those that fail or have node
    // 0xFFFF, which the system gives for a processor that does not exist. The nested loops yield
    // increasing indexes, and the result may be empty.
    for (WORD g = 0; g < groups; ++g)
        for (BYTE j = 0; j < 64; ++j) {
            PROCESSOR_NUMBER processor{};
            processor.Group = g;
            processor.Number = j;
            USHORT node = 0;
            if (!GetNumaProcessorNodeEx(&processor, &node) || node == 0xFFFF) continue;
            result.push_back({CpuIndex{g} * 64 + j, node});
        }
    return result;
}

std::optional<std::vector<CpuSet>> l3_cache_cpu_sets() {
    DWORD length = 0;
    // The call without a buffer is expected to fail and to store the needed size in length.
    // Success, another error or a zero length all mean there is nothing to read.
    if (GetLogicalProcessorInformationEx(RelationCache, nullptr, &length) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || length == 0)
        return std::nullopt;
    std::vector<unsigned char> buffer(length, 0);
    auto* first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
    if (!GetLogicalProcessorInformationEx(RelationCache, first, &length)) return std::nullopt;
    std::vector<CpuSet> domains;
    DWORD offset = 0;
    // Records differ in length, so the walk advances by each record's own Size and not by the size
    // of the structure.
    while (offset < length && offset < buffer.size()) {
        const auto* record =
            reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + offset);
        if (record->Size == 0) break;  // a damaged record must not stop the walk from advancing
        if (record->Relationship == RelationCache && record->Cache.Level == 3) {
            CpuSet cpus;
            // One group mask is read per record, so a domain lies within a single group. Group 1
            // with mask 0xFF gives processors 64 to 71.
            add_mask(cpus, record->Cache.GroupMask.Group, record->Cache.GroupMask.Mask);
            domains.push_back(std::move(cpus));
        }
        offset += record->Size;
    }
    // A query that succeeds without finding a level 3 record returns a present but empty list;
    // nullopt is kept for a query that failed.
    return domains;
}

StartupAffinity get_process_affinity() {
    StartupAffinity affinity;
    const auto get_masks = kernel32_function<GetThreadSelectedCpuSetMasksFn>("GetThreadSelectedCpuSetMasks");
    if (get_masks != nullptr) {
        USHORT count = 0;
        // Asks for the number of masks first. Success with a count of 0 means the thread has no
        // selected masks, so cpu_set_masks_cpus stays unset, which allowed_cpus() reads as no
        // restriction from this source.
        const BOOL sized = get_masks(GetCurrentThread(), nullptr, 0, &count);
        if (sized || GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            if (count != 0) {
                std::vector<GROUP_AFFINITY> masks(count);
                if (get_masks(GetCurrentThread(), masks.data(), count, &count)) {
                    CpuSet cpus;
                    for (const GROUP_AFFINITY& m : masks) add_mask(cpus, m.Group, m.Mask);
                    affinity.cpu_set_masks_cpus = std::move(cpus);
                } else {
                    affinity.cpu_set_masks_determinate = false;
                }
            }
        } else {
            affinity.cpu_set_masks_determinate = false;
        }
    }

    DWORD_PTR process_mask = 0, system_mask = 0;
    // A zero mask names no usable processor, so it is handled like a failed call. Whatever was
    // found above about the selected masks stays in the record.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) || process_mask == 0) {
        affinity.process_affinity_determinate = false;
        return affinity;
    }
    USHORT group_count = 1;
    std::vector<USHORT> groups(1);
    // Tries with room for one group. If that is too small, group_count has been set to the number
    // needed and the call is repeated with a larger array.
    if (!GetProcessGroupAffinity(GetCurrentProcess(), &group_count, groups.data())) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || group_count == 0) {
            affinity.process_affinity_determinate = false;
            return affinity;
        }
        groups.assign(group_count, 0);
        if (!GetProcessGroupAffinity(GetCurrentProcess(), &group_count, groups.data())) {
            affinity.process_affinity_determinate = false;
            return affinity;
        }
    }
    groups.resize(group_count);
    if (groups.size() == 1) {
        // A full mask means "unrestricted" only if the machine has a single group. With more
        // groups it still shuts out the others, so it is recorded: group 1 with mask 0xF gives
        // processors 64 to 67.
        if (GetActiveProcessorGroupCount() != 1 || process_mask != system_mask) {
            CpuSet cpus;
            add_mask(cpus, groups[0], process_mask);
            affinity.process_affinity_cpus = std::move(cpus);
        }
    } else if (get_masks != nullptr) {
        // The probing thread changes only its own affinity and is joined at once.
        std::thread prober([&] { probe_groups(groups, affinity); });
        prober.join();
    }
    return affinity;
}

// Takes the larger of the two counts, since hardware_concurrency() may return 0 or cover one group
// only. The result is at least 1.
std::uint64_t system_thread_count() {
    const std::uint64_t hardware = std::thread::hardware_concurrency();
    const std::uint64_t active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    const std::uint64_t n = std::max(hardware, active);
    return n > 0 ? n : 1;
}

bool bind_current_thread_to_cpus(const CpuSet& cpus, CpuIndex highest_cpu, bool use_old_affinity_api) {
    // The group fallback below dereferences cpus.begin(), so an empty set has to be turned away
    // first.
    if (cpus.empty()) return false;
    const auto set_masks = kernel32_function<SetThreadSelectedCpuSetMasksFn>("SetThreadSelectedCpuSetMasks");
    if (set_masks != nullptr) {
        // One entry for each group up to that of highest_cpu: 63 gives 127 / 64 = 1 entry, 64
        // gives 128 / 64 = 2. Processors in later groups are left out by the test in the loop.
        const auto count = static_cast<USHORT>((highest_cpu + 64) / 64);
        std::vector<GROUP_AFFINITY> masks(count);
        for (USHORT i = 0; i < count; ++i) masks[i].Group = i;
        for (CpuIndex c : cpus)
            if (c / 64 < count) masks[c / 64].Mask |= static_cast<KAFFINITY>(std::uint64_t{1} << (c % 64));
        if (!set_masks(GetCurrentThread(), masks.data(), count)) return false;
        SwitchToThread();
    }
    if (set_masks == nullptr || use_old_affinity_api) {
        // This call can place a thread in one group only, so the group of the lowest processor
        // wins and the rest is dropped: {60, 70} binds to 60 alone. With use_old_affinity_api it
        // is applied after the selected masks, not instead of them.
        const CpuIndex group = *cpus.begin() / 64;
        GROUP_AFFINITY place{};
        place.Group = static_cast<WORD>(group);
        for (CpuIndex c : cpus)
            if (c / 64 == group) place.Mask |= static_cast<KAFFINITY>(std::uint64_t{1} << (c % 64));
        if (!SetThreadGroupAffinity(GetCurrentThread(), &place, nullptr)) return false;
        SwitchToThread();
    }
    return true;
}

}  // namespace Platform::Memory
