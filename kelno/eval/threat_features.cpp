/*
 * Numbers piece-on-square attacks at compile time, so that make_index needs three table reads and
 * two additions. build() first lays out each attacker's origin squares and the rank of each target
 * within its attack set, then gives each attacker and attacked pair its own block of indices. The
 * two append methods run the header's walks with a sink that fills the lists.
 */
#include "kelno/eval/threat_features.h"

#include <bit>

namespace Kelno::Eval::NNUE {
namespace {

// Attack set of piece code c from s on an empty board; a pawn stands on ranks 2-7 only.
constexpr kelno::Bitboard empty_board_set(int c, int s) {
    // Slots 0 and 1 of empty_board_attacks hold the pawn sets by colour, so type 1 cannot index
    // the table directly as the other types do.
    const int type = c & 7, colour = c >> 3;
    if (type == 1) {
        const int rank = s >> 3;
        if (rank == 0 || rank == 7) return 0;
        return kelno::empty_board_attacks[colour][s];
    }
    return kelno::empty_board_attacks[type][s];
}

// Which attacked types an attacker type forms features with (either colour attacked).
constexpr bool may_attack(int attacker_type, int attacked_type) {
    switch (attacker_type) {
        case 1:
            return attacked_type == 1 || attacked_type == 2 || attacked_type == 4;
        case 2:
            return true;
        case 3:
            return attacked_type != 5;
        case 4:
            return attacked_type != 5;
        case 5:
            return true;
        case 6:
            return attacked_type <= 4;
    }
    return false;
}

constexpr ThreatTables build() {
    ThreatTables t{};
    constexpr int codes[12] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};
    std::uint32_t pairs_of_type[7] = {};
    for (int c : codes) {
        std::uint32_t total = 0;
        for (int s = 0; s < 64; ++s) {
            const kelno::Bitboard set = empty_board_set(c, s);
            t.origin_base[c][s] = total;
            total += static_cast<std::uint32_t>(std::popcount(set));
            for (int to = 0; to < 64; ++to)
                if (set >> to & 1)
                    t.target_rank[c][s][to] =
                        static_cast<std::uint8_t>(std::popcount(set & ((kelno::Bitboard{1} << to) - 1)));
        }
        pairs_of_type[c & 7] = total;
    }
    std::uint32_t start = 0;
    for (int a : codes)
        for (int v : codes) {
            const int at = a & 7, vt = v & 7;
            if (!may_attack(at, vt)) {
                // Origin and rank only add to this base, so the index stays at or above dimensions
                // and the walks drop it.
                t.pair_base[a][v][0] = t.pair_base[a][v][1] = ThreatFeatures::dimensions;
                continue;
            }
            const bool same_colour = (a >> 3) == (v >> 3);
            // Attacks within a type are mutual, so only the direction with from above to keeps an
            // index. Pawns of one colour attack one way and need no such cut.
            const bool counted_once = at == vt && (at != 1 || !same_colour);
            t.pair_base[a][v][0] = start;
            t.pair_base[a][v][1] = counted_once ? ThreatFeatures::dimensions : start;
            // A pawn block has 84 entries, 6 ranks of 14; all blocks together end at 79,856, which
            // is dimensions.
            start += pairs_of_type[at];
        }
    return t;
}

}  // namespace

constexpr ThreatTables kThreatTables = build();

void ThreatFeatures::append_active(int view, const kelno::Position& pos, ThreatIndexList& list) {
    for_each_active(view, pos, [&](FeatureIndex index) {
        if (!list.full()) list.push(index);
    });
}

void ThreatFeatures::append_changed(int view, int king_square, const kelno::ThreatChangeRecord& record,
                                    ThreatIndexList& removed, ThreatIndexList& added, RecaptureFilter* filter,
                                    bool first_pass) {
    for_each_changed(view, king_square, record, filter, first_pass, [&](FeatureIndex index, bool is_added) {
        ThreatIndexList& list = is_added ? added : removed;
        if (!list.full()) list.push(index);
    });
}

}  // namespace Kelno::Eval::NNUE
