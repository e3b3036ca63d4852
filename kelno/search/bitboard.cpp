/*
 * Builds the lookup tables behind sliding attacks and square geometry, and draws square sets as
 * text. For each square the magic search lists every relevant blocker set, computes its attacks by
 * walking the rays, and tries random multipliers until the hashed index never mixes two different
 * attack sets. The line, between and ray tables are then derived through those finished lookups,
 * so the magic search has to run before them.
 */
#include "kelno/search/bitboard.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kelno/search/random.h"

namespace kelno {

std::uint8_t bit_count_16[65536];
std::uint8_t square_distance[64][64];
alignas(64) SliderMagic slider_magics[64][2];
Bitboard bishop_attack_table[5248];
Bitboard rook_attack_table[102400];
Bitboard line_mask[64][64];
Bitboard between_mask[64][64];
Bitboard ray_beyond_mask[64][64];

namespace {

// Seeds of the candidate generator, by rank of the square being searched.
constexpr std::uint64_t magic_seeds[8] = {728, 10316, 55013, 32803, 12281, 15100, 16645, 255};

// Finds the magic multipliers of one slider kind (0 bishop, 1 rook) for all squares, and
// fills that kind's attack table. Deterministic: the same seeds give the same tables.
void find_magics(int kind, Bitboard* table, const int* directions) {
    // Scratch: subsets of the mask, their attack sets, and the epoch of each table slot
    // (a slot filled under an earlier attempt counts as empty).
    std::vector<Bitboard> occupancy(4096), reference(4096);
    std::vector<std::uint32_t> epoch(4096, 0);
    // Raised before each candidate and never reset between squares, so older slot marks are always
    // smaller and the epoch array needs no clearing.
    std::uint32_t attempt = 0;

    for (int s = 0; s < 64; ++s) {
        SliderMagic& m = slider_magics[s][kind];
        // A blocker on the far edge cannot change the attack set, so edges are left out, except an
        // edge the slider itself stands on. A rook on a1 keeps a2-a7 and b1-g1: 12 bits, 4096
        // subsets, shift 52.
        const Bitboard edges = ((rank_1_bb | rank_8_bb) & ~rank_bb(rank_of(Square(s)))) |
                               ((file_a_bb | file_h_bb) & ~file_bb(file_of(Square(s))));
        m.mask = detail::slide_from(s, directions, 0) & ~edges;
        m.shift = std::uint32_t(64 - popcount(m.mask));
        if (s == 0) {
            m.attacks = table;
        } else {
            const SliderMagic& prev = slider_magics[s - 1][kind];
            // Blocks lie back to back, each with one slot per subset of the previous square's
            // mask.
            m.attacks = prev.attacks + (std::size_t(1) << popcount(prev.mask));
        }

        // Every subset of the mask, by the carry-rippler step.
        int size = 0;
        Bitboard b = 0;
        do {
            occupancy[size] = b;
            reference[size] = detail::slide_from(s, directions, b);
            ++size;
            // Subtracting the mask carries through the bits outside it. Mask 101 gives 000, 001,
            // 100, 101, then 000, which ends the loop.
            b = (b - m.mask) & m.mask;
        } while (b);

        XorShift64Star rng(magic_seeds[rank_of(Square(s))]);
        // No increment here: the inner loop restarts i at 0 for each candidate, and only a full
        // pass brings it to size.
        for (int i = 0; i < size;) {
            Bitboard magic;
            do {
                // Cheaply drops candidates that put fewer than 6 set bits in the product's top
                // byte, before the full test.
                magic = rng.sparse();
            } while (popcount((m.mask * magic) >> 56) < 6);
            m.magic = magic;
            ++attempt;
            for (i = 0; i < size; ++i) {
                const std::uint32_t idx = m.index(occupancy[i]);
                if (epoch[idx] < attempt) {
                    epoch[idx] = attempt;
                    m.attacks[idx] = reference[i];
                } else if (m.attacks[idx] != reference[i]) {
                    // Two subsets may share a slot if their attacks are equal; a differing set
                    // rejects the multiplier.
                    break;
                }
            }
        }
    }
}

}  // namespace

void bitboard_tables_init() {
    for (int i = 0; i < 65536; ++i) bit_count_16[i] = std::uint8_t(std::popcount(unsigned(i)));

    // The larger of file and rank difference, i.e. king moves: a1 to b3 is 2.
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            square_distance[a][b] = std::uint8_t(std::max(std::abs(file_of(Square(a)) - file_of(Square(b))),
                                                          std::abs(rank_of(Square(a)) - rank_of(Square(b)))));

    find_magics(1, rook_attack_table, detail::rook_directions);
    find_magics(0, bishop_attack_table, detail::bishop_directions);

    for (int s1 = 0; s1 < 64; ++s1) {
        for (PieceType pt : {bishop, rook}) {
            for (int s2 = 0; s2 < 64; ++s2) {
                const Square a = Square(s1), b = Square(s2);
                if (empty_board_attacks[pt][a] & square_bb(b)) {
                    // Attack sets omit their own square, so both ends are added. For a1 and c3
                    // this is the whole a1-h8 diagonal; unaligned pairs stay 0.
                    line_mask[a][b] =
                        (piece_attacks(pt, a, 0) & piece_attacks(pt, b, 0)) | square_bb(a) | square_bb(b);
                    between_mask[a][b] =
                        piece_attacks(pt, a, square_bb(b)) & piece_attacks(pt, b, square_bb(a));
                    // With a as blocker, b cannot see past it, so only the ray from a through b
                    // remains: d4 and d6 give d5-d8.
                    ray_beyond_mask[a][b] =
                        piece_attacks(pt, a, 0) & (piece_attacks(pt, b, square_bb(a)) | square_bb(b));
                }
                // Runs for unaligned pairs too, so the entry always holds b, never a unless they
                // are equal: a1 and a4 give a2, a3, a4.
                between_mask[a][b] |= square_bb(b);
            }
        }
    }
}

std::string bitboard_to_text(Bitboard b) {
    std::string text = "+---+---+---+---+---+---+---+---+\n";
    for (int r = 7; r >= 0; --r) {
        for (int f = 0; f < 8; ++f) text += (b & square_bb(make_square(f, r))) ? "| X " : "|   ";
        text += "| ";
        text += char('1' + r);
        text += "\n+---+---+---+---+---+---+---+---+\n";
    }
    text += "  a   b   c   d   e   f   g   h\n";
    return text;
}

}  // namespace kelno
