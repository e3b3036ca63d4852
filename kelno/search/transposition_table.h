// The transposition table shared by all search threads: one 32-byte cluster of three
// entries per key, a generation that advances with every search so that new results
// replace stale ones. Accessed without locks; every field access is a relaxed atomic
// access of its own width, so a reader may see an entry half written and must check
// what it takes (the move is tested for pseudo-legality before use).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kelno/search/score.h"
#include "kelno/search/types.h"

namespace kelno {

enum Bound : std::uint8_t { bound_none = 0, bound_upper = 1, bound_lower = 2, bound_exact = 3 };

struct TableEntry {
    std::uint16_t key_bits;
    std::uint8_t depth_byte;  // depth + 3; 0 marks an empty entry
    std::uint8_t gen_bound;   // bits 3-7 generation, bit 2 PV flag, bits 0-1 bound
    std::uint16_t move;
    std::int16_t value;
    std::int16_t eval;

    bool occupied() const { return load(depth_byte) != 0; }
    // 8 x the generations since the entry was stored, modulo 32.
    std::uint8_t relative_age(std::uint8_t generation) const {
        return std::uint8_t((generation + 7 - load(gen_bound)) & 0xF8);
    }
    void store(std::uint64_t key, Value v, bool pv, Bound b, int depth, PackedMove m, Value ev,
               std::uint8_t generation);

    template <class T>
    static T load(const T& field) {
        return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
    }
    template <class T>
    static void put(T& field, T v) {
        std::atomic_ref<T>(field).store(v, std::memory_order_relaxed);
    }
};
static_assert(sizeof(TableEntry) == 10);

struct TableCluster {
    TableEntry entries[3];
    std::uint8_t padding[2];
};
static_assert(sizeof(TableCluster) == 32);

// A reference to one entry of the table.
class TableWriter {
  public:
    explicit TableWriter(TableEntry* entry) : entry_(entry) {}
    void store(std::uint64_t key, Value v, bool pv, Bound b, int depth, PackedMove m, Value ev,
               std::uint8_t generation) const {
        entry_->store(key, v, pv, b, depth, m, ev, generation);
    }
    TableEntry* entry() const { return entry_; }

  private:
    TableEntry* entry_;
};

struct TableProbe {
    TableWriter writer;
    PackedMove move;
    Value value;
    Value eval;
    int depth;
    std::uint8_t bound;
    bool pv;
    bool hit;
};

// What a resize did: the size now in force, and the message when the request failed.
struct TableResize {
    std::size_t megabytes;
    std::optional<std::string> failure;
};

class TranspositionTable {
  public:
    static constexpr std::size_t default_megabytes = 16;

    TranspositionTable() = default;
    ~TranspositionTable();
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;

    // Allocates megabytes x 1 MiB and clears it on the pool's threads. When the memory
    // cannot be had, the process goes on: the previous table is kept, or, without one,
    // the default size (halved until it can be had); the message says so.
    template <class Pool>
    TableResize set_size_mb(std::size_t megabytes, Pool& pool);

    // Generation 0 and every cluster zeroed, one slice per thread of the pool.
    template <class Pool>
    void clear(Pool& pool);
    void clear_slice(std::size_t index, std::size_t count);

    void next_generation() { generation_ = std::uint8_t(generation_ + 8); }
    std::uint8_t generation_byte() const { return generation_; }

    TableCluster* cluster_of(std::uint64_t key) const {
        if (!cluster_count_) return &fallback_cluster_;
        return &clusters_[std::uint64_t((static_cast<unsigned __int128>(key) * cluster_count_) >> 64)];
    }
    TableProbe find(std::uint64_t key) const;
    // A hint to load the cluster of the key; no effect on the table.
    void prefetch(std::uint64_t key) const { __builtin_prefetch(cluster_of(key)); }
    int occupancy_permille(int max_age) const;

    std::uint64_t cluster_count() const { return cluster_count_; }
    std::size_t size_mb() const { return megabytes_; }

  private:
    bool allocate(std::size_t megabytes);

    std::uint64_t cluster_count_ = 0;
    TableCluster* clusters_ = nullptr;
    std::uint8_t generation_ = 0;
    std::size_t megabytes_ = 0;
    // Stands in for the array before the first sizing, so that a probe never fails.
    mutable TableCluster fallback_cluster_{};
};

// Decisive scores are stored relative to the stored position, read back relative to the
// node; one that the 50-move counter would stop is downgraded to the non-decisive edge.
constexpr Value value_to_table(Value v, int ply) {
    return v > value_max_eval ? v + ply : v < -value_max_eval ? v - ply : v;
}
Value value_from_table(Value v, int ply, int halfmove_clock);

template <class Pool>
TableResize TranspositionTable::set_size_mb(std::size_t megabytes, Pool& pool) {
    TableResize result{megabytes, std::nullopt};
    if (!allocate(megabytes)) {
        std::string message =
            "Failed to allocate " + std::to_string(megabytes) + "MB for transposition table.";
        if (clusters_) {
            message += " Keeping the previous " + std::to_string(megabytes_) + "MB.";
        } else {
            // The option's default size, or less: never a size near the refused one, which
            // the system might grant only on paper and fail to back when it is cleared.
            std::size_t smaller = std::min<std::size_t>(default_megabytes, megabytes / 2);
            while (smaller > 1 && !allocate(smaller)) smaller /= 2;
            if (!clusters_ && !allocate(1)) {
                message += " No table could be allocated.";
                result.megabytes = 0;
                result.failure = message;
                return result;
            }
            message += " Using " + std::to_string(megabytes_) + "MB instead.";
        }
        result.megabytes = megabytes_;
        result.failure = message;
    }
    clear(pool);
    return result;
}

template <class Pool>
void TranspositionTable::clear(Pool& pool) {
    generation_ = 0;
    const std::size_t n = pool.thread_count();
    if (n == 0) {
        clear_slice(0, 1);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) pool.run_job_on(i, [this, i, n] { clear_slice(i, n); });
    for (std::size_t i = 0; i < n; ++i) pool.wait_until_idle_at(i);
}

}  // namespace kelno
