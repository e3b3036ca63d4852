// Statistics the search learns while it runs: signed 16-bit entries changed only by the
// bounded update, in flat tables indexed by move, piece, square and position keys.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kelno/search/types.h"

namespace kelno {

using StatEntry = std::int16_t;

// entry += b - entry x |b| / D, with b first clamped to [-D, D] when Clamp is set.
template <int D, bool Clamp = true>
inline void bounded_update(StatEntry& entry, int bonus) {
    if constexpr (Clamp) bonus = bonus < -D ? -D : bonus > D ? D : bonus;
    const int v = entry;
    entry = StatEntry(v + bonus - v * std::abs(bonus) / D);
}

// The same for entries that the threads of a node share without locks: one relaxed
// 16-bit load and one relaxed 16-bit store.
template <int D, bool Clamp = true>
inline void shared_bounded_update(StatEntry& entry, int bonus) {
    std::atomic_ref<StatEntry> ref(entry);
    StatEntry v = ref.load(std::memory_order_relaxed);
    bounded_update<D, Clamp>(v, bonus);
    ref.store(v, std::memory_order_relaxed);
}

inline StatEntry shared_read(const StatEntry& entry) {
    return std::atomic_ref<StatEntry>(const_cast<StatEntry&>(entry)).load(std::memory_order_relaxed);
}

// The bounded update with D = 8,192, as the search applies it to the pawn-structure table.
inline void stat_update(StatEntry& entry, int bonus) { shared_bounded_update<8192>(entry, bonus); }

inline constexpr int side_move_bound = 7183;
inline constexpr int capture_bound = 10692;
inline constexpr int continuation_bound = 30000;
inline constexpr int correction_bound = 1024;

// [piece code][square].
using PieceSquareStats = std::array<std::array<StatEntry, 64>, 16>;
// [side to move][whole 16-bit move].
using SideMoveStats = std::array<std::array<StatEntry, 65536>, 2>;
// [ply 0..4][whole 16-bit move].
using EarlyPlyStats = std::array<std::array<StatEntry, 65536>, 5>;
// [piece on the origin][destination][type of the captured piece].
using CaptureStats = std::array<std::array<std::array<StatEntry, 8>, 64>, 16>;
// [in check][capture][piece][destination] -> the statistics of the replies.
using ContinuationStats = std::array<std::array<std::array<std::array<PieceSquareStats, 64>, 16>, 2>, 2>;
// [piece][destination] -> a correction table.
using ContinuationCorrection = std::array<std::array<PieceSquareStats, 64>, 16>;

// One correction slot: for each side to move, the pawn, minor-piece, White non-pawn and
// Black non-pawn corrections.
struct CorrectionEntry {
    std::array<std::array<StatEntry, 4>, 2> values;
};
static_assert(sizeof(CorrectionEntry) == 16);

enum CorrectionKind { pawn_correction = 0, minor_correction = 1, white_correction = 2, black_correction = 3 };

// The statistics shared by the search threads of one NUMA node. Each table is one block
// whose first 8 bytes hold its slot count; n is the node's thread count rounded up to a
// power of two.
struct NumaNodeHistoryTables {
    explicit NumaNodeHistoryTables(std::size_t threads_on_node);
    ~NumaNodeHistoryTables();
    NumaNodeHistoryTables(const NumaNodeHistoryTables&) = delete;
    NumaNodeHistoryTables& operator=(const NumaNodeHistoryTables&) = delete;

    CorrectionEntry& correction(std::uint64_t key) const { return correction_stats[key & correction_mask]; }
    PieceSquareStats& pawn_structure(std::uint64_t pawn_key) const {
        return pawn_structure_stats[pawn_key & pawn_mask];
    }

    std::uint64_t correction_slot_count;
    CorrectionEntry* correction_stats;
    std::uint64_t pawn_slot_count;
    PieceSquareStats* pawn_structure_stats;
    std::uint64_t correction_mask;
    std::uint64_t pawn_mask;
};

// The bytes the tables of a node with that many threads hold.
std::uint64_t node_history_bytes(std::size_t threads_on_node);

// The smallest power of two not below the count (1 for 0 or 1).
constexpr std::size_t next_power_of_two(std::size_t count) {
    std::size_t n = 1;
    while (n < count) n <<= 1;
    return n;
}

}  // namespace kelno
