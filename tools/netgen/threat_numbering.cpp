/*
 * Numbers the combinations of attacker, origin square, attacked piece and target square, and maps
 * each number back to its factor rows. The tables are built once, on first use, from empty-board
 * attack sets. threat_index() adds a start for the pair of codes, an offset for the origin and the
 * rank of the target within the attack set; threat_feature_rows() walks the same combinations to
 * invert it. The order of kCodes and of the loops fixes the numbering, so changing either would
 * give existing threat weights other meanings.
 */
#include "tools/netgen/threat_numbering.h"

#include <bit>

namespace Kelno::NetGen {

namespace {

constexpr std::uint32_t kCodes[12] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};

bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Walks to the board's edge when slide is set, otherwise one step. File and rank are tested apart,
// so a step off the last file cannot wrap to the next rank.
std::uint64_t steps(std::uint32_t s, const int (*d)[2], int n, bool slide) {
    std::uint64_t set = 0;
    for (int i = 0; i < n; ++i) {
        int file = static_cast<int>(s & 7) + d[i][0], rank = static_cast<int>(s >> 3) + d[i][1];
        while (on_board(file, rank)) {
            set |= std::uint64_t{1} << (rank * 8 + file);
            if (!slide) break;
            file += d[i][0];
            rank += d[i][1];
        }
    }
    return set;
}

// Which attacked types an attacker type forms features with (either colour attacked).
bool counts(std::uint32_t attacker_type, std::uint32_t attacked_type) {
    switch (attacker_type) {
        case 1:  // pawn: pawns, knights, rooks
            return attacked_type == 1 || attacked_type == 2 || attacked_type == 4;
        case 3:  // bishop and rook: not queens
        case 4:
            return attacked_type != 5;
        case 6:  // king: neither queens nor kings
            return attacked_type <= 4;
        default:  // knight and queen: everything
            return true;
    }
}

struct Numbering {
    std::uint32_t origin_base[16][64] = {};
    std::uint8_t target_rank[16][64][64] = {};
    std::uint32_t pair_base[16][16][2] = {};

    Numbering() {
        std::uint32_t pairs_of_type[7] = {};
        for (std::uint32_t c : kCodes) {
            std::uint32_t total = 0;
            for (std::uint32_t s = 0; s < 64; ++s) {
                const std::uint64_t set = threat_empty_board_set(c, s);
                origin_base[c][s] = total;
                total += static_cast<std::uint32_t>(std::popcount(set));
                // The rank is the number of attacked squares below t. A knight on 1 reaches 11, 16
                // and 18, so 18 has rank 2.
                for (std::uint32_t t = 0; t < 64; ++t)
                    target_rank[c][s][t] =
                        static_cast<std::uint8_t>(std::popcount(set & ((std::uint64_t{1} << t) - 1)));
            }
            // Both colours write the same slot. That works because pawns have 84 pairs in either
            // direction and the other types attack alike for both sides.
            pairs_of_type[c & 7] = total;
        }
        std::uint32_t start = 0;
        for (std::uint32_t a : kCodes)
            for (std::uint32_t v : kCodes) {
                if (!counts(a & 7, v & 7)) {
                    // Adding offsets to kThreatFeatures keeps the index at or above the limit,
                    // which means no feature.
                    pair_base[a][v][0] = pair_base[a][v][1] = kThreatFeatures;
                    continue;
                }
                // Two pieces of one type that attack each other give one feature (the word whose
                // attacker stands higher), except pawns of one colour.
                const bool once = (a & 7) == (v & 7) && ((a & 7) != 1 || (a >> 3) != (v >> 3));
                pair_base[a][v][0] = start;
                pair_base[a][v][1] = once ? kThreatFeatures : start;
                // A mutual pair takes its full range although half of it is unused. One side's
                // attackers take 504 + 4032 + 5600 + 8960 + 17472 + 3360 = 39928 indices, both
                // sides 79856, which is kThreatFeatures.
                start += pairs_of_type[a & 7];
            }
    }
};

const Numbering& numbering() {
    // The constructor must not call threat_index(), which would enter this initialisation again.
    static const Numbering n;
    return n;
}

}  // namespace

std::uint64_t threat_empty_board_set(std::uint32_t c, std::uint32_t s) {
    static constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static constexpr int kDiagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static constexpr int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr int kAll[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    switch (c & 7) {
        case 1: {
            if ((s >> 3) == 0 || (s >> 3) == 7) return 0;
            const int forward = (c >> 3) == 0 ? 1 : -1;
            const int d[2][2] = {{-1, forward}, {1, forward}};
            return steps(s, d, 2, false);
        }
        case 2:
            return steps(s, kKnight, 8, false);
        case 3:
            return steps(s, kDiagonal, 4, true);
        case 4:
            return steps(s, kStraight, 4, true);
        case 5:
            return steps(s, kAll, 8, true);
        case 6:
            return steps(s, kAll, 8, false);
    }
    return 0;
}

std::uint32_t threat_index(std::uint32_t a, std::uint32_t f, std::uint32_t v, std::uint32_t t) {
    const Numbering& n = numbering();
    // The range tests must come before the shift, which is undefined for t of 64 or more. An
    // attacker code that is no piece has an empty set and fails the last test; v needs a test of
    // its own.
    if (a >= 16 || v >= 16 || (v & 7) == 0 || (v & 7) == 7 || f >= 64 || t >= 64 ||
        (threat_empty_board_set(a, f) >> t & 1) == 0)
        return kThreatFeatures;
    // Code 2 on square 1 attacking code 1 on square 18 gives 504 + 2 + 2 = 508.
    return n.pair_base[a][v][f < t ? 1 : 0] + n.origin_base[a][f] + n.target_rank[a][f][t];
}

const std::vector<ThreatFeatureRows>& threat_feature_rows() {
    static const std::vector<ThreatFeatureRows> rows = [] {
        // Entries start as kNoThreatRow and stay so where no combination leads to the index.
        std::vector<ThreatFeatureRows> r(kThreatFeatures);
        for (std::uint32_t a : kCodes)
            for (std::uint32_t v : kCodes)
                for (std::uint32_t f = 0; f < 64; ++f)
                    for (std::uint64_t set = threat_empty_board_set(a, f); set != 0; set &= set - 1) {
                        const auto t = static_cast<std::uint32_t>(std::countr_zero(set));
                        const std::uint32_t index = threat_index(a, f, v, t);
                        if (index >= kThreatFeatures) continue;
                        r[index] = {static_cast<std::uint16_t>(threat_pair_row(a, v)),
                                    static_cast<std::uint16_t>(threat_attacker_row(a, f)),
                                    static_cast<std::uint16_t>(threat_target_row(v, t))};
                    }
        return r;
    }();
    return rows;
}

}  // namespace Kelno::NetGen
