/*
 * Stores and finds search results in clusters of three entries. A probe returns either the
 * matching entry or the one least worth keeping, and the caller writes its result through the
 * writer it got. Depth and generation decide both which entry is offered and whether a store
 * overwrites it. Mate and tablebase scores need value_from_table after a probe, because they are
 * stored relative to their own position.
 */
#include "kelno/search/transposition_table.h"

#include <cstring>

#include "kelno/search/search_memory.h"

namespace kelno {

void TableEntry::store(std::uint64_t key, Value v, bool pv, Bound b, int depth, PackedMove m, Value ev,
                       std::uint8_t generation) {
    // The low 16 bits identify the entry, as the high bits of the key already chose the cluster.
    const std::uint16_t k16 = std::uint16_t(key);
    const bool same_key = k16 == load(key_bits);
    // A result without a move keeps the known move of the same position, but must not inherit one
    // from another position.
    if (m)
        put(move, m.raw());
    else if (!same_key)
        put(move, std::uint16_t(0));

    // The 7 absorbs the PV and bound bits, so no borrow reaches the generation: 16 against a
    // stored 13 (generation 8) gives 10, and above 7 means an earlier search.
    const std::uint8_t age = std::uint8_t((generation + 7 - load(gen_bound)) & 0xFF);
    // Within one generation, a stored depth of 10 gives way to depth 7 or more, or to 5 or more
    // for a PV node.
    if (b == bound_exact || !same_key || load(depth_byte) - 3 <= depth + 3 + 2 * int(pv) || age > 7) {
        put(key_bits, k16);
        put(depth_byte, std::uint8_t(depth + 3));
        put(gen_bound, std::uint8_t(generation | (std::uint8_t(pv) << 2) | b));
        put(value, std::int16_t(v));
        put(eval, std::int16_t(ev));
    }
}

TranspositionTable::~TranspositionTable() { search_memory_free(clusters_); }

bool TranspositionTable::allocate(std::size_t megabytes) {
    // The new block is obtained before the old one is freed, so a failure leaves the table usable.
    // Its contents still have to be cleared.
    void* block = search_memory_alloc(megabytes * 1048576);
    if (!block) return false;
    search_memory_free(clusters_);
    clusters_ = static_cast<TableCluster*>(block);
    cluster_count_ = megabytes * 1048576 / sizeof(TableCluster);
    megabytes_ = megabytes;
    return true;
}

void TranspositionTable::clear_slice(std::size_t index, std::size_t count) {
    if (!clusters_) return;
    const std::uint64_t stride = cluster_count_ / count;
    const std::uint64_t start = index * stride;
    // The last slice takes the remainder: 100 clusters in 3 slices are 33, 33 and 34.
    const std::uint64_t length = index + 1 == count ? cluster_count_ - start : stride;
    std::memset(static_cast<void*>(clusters_ + start), 0, length * sizeof(TableCluster));
}

TableProbe TranspositionTable::find(std::uint64_t key) const {
    TableCluster* cluster = cluster_of(key);
    const std::uint16_t k16 = std::uint16_t(key);
    for (TableEntry& e : cluster->entries) {
        // A zeroed entry also matches a key whose low 16 bits are 0, so hit additionally requires
        // a nonzero depth byte.
        if (TableEntry::load(e.key_bits) != k16) continue;
        const std::uint8_t depth_byte = TableEntry::load(e.depth_byte);
        const std::uint8_t gen_bound = TableEntry::load(e.gen_bound);
        return {TableWriter(&e),
                PackedMove(TableEntry::load(e.move)),
                Value(TableEntry::load(e.value)),
                Value(TableEntry::load(e.eval)),
                int(depth_byte) - 3,
                std::uint8_t(gen_bound & 3),
                bool(gen_bound & 4),
                depth_byte != 0};
    }
    // Each generation of age costs 8 plies: depth byte 13 from the previous search (5) is replaced
    // before a current 7.
    auto worth = [&](const TableEntry& e) {
        return int(TableEntry::load(e.depth_byte)) - int(e.relative_age(generation_));
    };
    TableEntry* candidate = &cluster->entries[0];
    if (worth(cluster->entries[0]) > worth(cluster->entries[1])) candidate = &cluster->entries[1];
    if (worth(cluster->entries[2]) < worth(*candidate)) candidate = &cluster->entries[2];
    return {TableWriter(candidate), PackedMove::none(), value_none, value_none, -3, bound_none, false, false};
}

int TranspositionTable::occupancy_permille(int max_age) const {
    if (!clusters_) return 0;
    int count = 0;
    const std::uint64_t clusters = std::min<std::uint64_t>(1000, cluster_count_);
    for (std::uint64_t i = 0; i < clusters; ++i)
        for (const TableEntry& e : clusters_[i].entries)
            if (e.occupied() && e.relative_age(generation_) <= 8 * max_age) ++count;
    // 1000 clusters hold 3000 entries, so a third of the count is per mille.
    return count / 3;
}

Value value_from_table(Value v, int ply, int halfmove_clock) {
    if (v == value_none) return value_none;
    if (v > value_max_eval) {
        // With the halfmove clock at 90, a mate 15 plies away exceeds the 10 left and is
        // downgraded; at 80 it stands.
        if (v > value_tablebase && value_mate - v > 100 - halfmove_clock) return value_max_eval;
        if (value_tablebase - v > 100 - halfmove_clock) return value_max_eval;
        return v - ply;
    }
    if (v < -value_max_eval) {
        if (v < -value_tablebase && value_mate + v > 100 - halfmove_clock) return -value_max_eval;
        if (value_tablebase + v > 100 - halfmove_clock) return -value_max_eval;
        return v + ply;
    }
    return v;
}

}  // namespace kelno
