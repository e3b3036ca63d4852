/*
 * Allocates and frees the history tables that the threads of one NUMA node share. The constructor
 * sizes both tables from the rounded thread count and derives the masks the lookups use; the
 * destructor gives the blocks back, and a failed allocation ends the program.
 */
#include "kelno/search/history.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "kelno/search/search_memory.h"

namespace kelno {

namespace {

// One block: the slot count in the first 8 bytes, then the zeroed entries.
template <class Entry>
Entry* allocate_counted(std::uint64_t slots, const char* what) {
    void* block = search_memory_alloc(8 + slots * sizeof(Entry));
    if (!block) {
        std::fprintf(stderr, "Failed to allocate %llu bytes for the %s table.\n",
                     static_cast<unsigned long long>(8 + slots * sizeof(Entry)), what);
        std::exit(1);
    }
    *static_cast<std::uint64_t*>(block) = slots;
    return reinterpret_cast<Entry*>(static_cast<char*>(block) + 8);
}

template <class Entry>
void release_counted(Entry* entries) {
    // Steps back over the 8-byte count to the address the allocator returned; a null table is
    // skipped.
    if (entries) search_memory_free(reinterpret_cast<char*>(entries) - 8);
}

}  // namespace

std::uint64_t node_history_bytes(std::size_t threads_on_node) {
    const std::uint64_t n = next_power_of_two(threads_on_node);
    return 8 + n * 65536 * sizeof(CorrectionEntry) + 8 + n * 8192 * sizeof(PieceSquareStats);
}

NumaNodeHistoryTables::NumaNodeHistoryTables(std::size_t threads_on_node) {
    const std::uint64_t n = next_power_of_two(threads_on_node);
    correction_slot_count = n * 65536;
    pawn_slot_count = n * 8192;
    correction_stats = allocate_counted<CorrectionEntry>(correction_slot_count, "correction");
    pawn_structure_stats = allocate_counted<PieceSquareStats>(pawn_slot_count, "pawn structure");
    // The slot counts are powers of two, so masking a key always gives a valid index: 3 threads
    // round to 4, for 262,144 slots and mask 262,143.
    correction_mask = correction_slot_count - 1;
    pawn_mask = pawn_slot_count - 1;
}

NumaNodeHistoryTables::~NumaNodeHistoryTables() {
    release_counted(correction_stats);
    release_counted(pawn_structure_stats);
}

}  // namespace kelno
