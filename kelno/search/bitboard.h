// Square sets and the process-wide attack tables. bitboard_tables_init fills the tables
// once at start-up; afterwards every thread reads them without locking.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "kelno/search/types.h"

namespace kelno {

inline constexpr Bitboard file_a_bb = 0x0101010101010101ULL;
inline constexpr Bitboard file_h_bb = file_a_bb << 7;
inline constexpr Bitboard rank_1_bb = 0xFFULL;
inline constexpr Bitboard rank_8_bb = rank_1_bb << 56;

constexpr Bitboard file_bb(int file) { return file_a_bb << file; }
constexpr Bitboard rank_bb(int rank) { return rank_1_bb << (8 * rank); }
constexpr Bitboard file_bb_of(Square s) { return file_bb(file_of(s)); }
constexpr Bitboard rank_bb_of(Square s) { return rank_bb(rank_of(s)); }

// Direction offsets.
inline constexpr int north = 8, south = -8, east = 1, west = -1;
inline constexpr int north_east = 9, south_east = -7, south_west = -9, north_west = 7;

// Shifts a whole set one step in a direction, dropping squares that would wrap.
template <int D>
constexpr Bitboard shift(Bitboard b) {
    if constexpr (D == north)
        return b << 8;
    else if constexpr (D == south)
        return b >> 8;
    else if constexpr (D == east)
        return (b & ~file_h_bb) << 1;
    else if constexpr (D == west)
        return (b & ~file_a_bb) >> 1;
    else if constexpr (D == north_east)
        return (b & ~file_h_bb) << 9;
    else if constexpr (D == north_west)
        return (b & ~file_a_bb) << 7;
    else if constexpr (D == south_east)
        return (b & ~file_h_bb) >> 7;
    else if constexpr (D == south_west)
        return (b & ~file_a_bb) >> 9;
    else
        return 0;
}

// Lowest square of a non-empty set.
inline Square lsb(Bitboard b) { return Square(std::countr_zero(b)); }
inline Square pop_lsb(Bitboard& b) {
    const Square s = lsb(b);
    b &= b - 1;
    return s;
}
constexpr bool more_than_one(Bitboard b) { return (b & (b - 1)) != 0; }
inline int popcount(Bitboard b) { return std::popcount(b); }

namespace detail {

// A step from s by offset d is valid when it stays on the board and the file changes by at
// most 2; this keeps every king, knight and sliding step from wrapping around an edge.
constexpr bool step_is_valid(int s, int d) {
    const int to = s + d;
    if (to < 0 || to > 63) return false;
    const int df = (to & 7) - (s & 7);
    return df >= -2 && df <= 2;
}

constexpr Bitboard steps_from(int s, const int* offsets, int count) {
    Bitboard b = 0;
    for (int i = 0; i < count; ++i)
        if (step_is_valid(s, offsets[i])) b |= Bitboard(1) << (s + offsets[i]);
    return b;
}

constexpr Bitboard slide_from(int s, const int* dirs, Bitboard occupied) {
    Bitboard b = 0;
    for (int i = 0; i < 4; ++i) {
        int sq = s;
        while (step_is_valid(sq, dirs[i])) {
            sq += dirs[i];
            b |= Bitboard(1) << sq;
            if (occupied & (Bitboard(1) << sq)) break;
        }
    }
    return b;
}

inline constexpr int rook_directions[4] = {north, south, east, west};
inline constexpr int bishop_directions[4] = {north_east, south_east, south_west, north_west};

constexpr std::array<std::array<Bitboard, 64>, 8> make_empty_board_attacks() {
    constexpr int white_pawn_steps[2] = {north_west, north_east};
    constexpr int black_pawn_steps[2] = {south_west, south_east};
    constexpr int knight_steps[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
    constexpr int king_steps[8] = {-9, -8, -7, -1, 1, 7, 8, 9};
    std::array<std::array<Bitboard, 64>, 8> t{};
    for (int s = 0; s < 64; ++s) {
        t[0][s] = steps_from(s, white_pawn_steps, 2);
        t[1][s] = steps_from(s, black_pawn_steps, 2);
        t[2][s] = steps_from(s, knight_steps, 8);
        t[3][s] = slide_from(s, bishop_directions, 0);
        t[4][s] = slide_from(s, rook_directions, 0);
        t[5][s] = t[3][s] | t[4][s];
        t[6][s] = steps_from(s, king_steps, 8);
        t[7][s] = 0;
    }
    return t;
}

}  // namespace detail

// Attacks on an empty board. Rows 0 and 1: pawn captures of White and Black; rows 2-6:
// knight, bishop, rook, queen, king; row 7 empty. Fixed at build time.
inline constexpr std::array<std::array<Bitboard, 64>, 8> empty_board_attacks =
    detail::make_empty_board_attacks();

// One slider kind on one square: the index into its attack block is
// ((occupied AND mask) x magic) >> shift.
struct SliderMagic {
    Bitboard mask;
    Bitboard* attacks;
    Bitboard magic;
    std::uint32_t shift;

    std::uint32_t index(Bitboard occupied) const {
        return std::uint32_t(((occupied & mask) * magic) >> shift);
    }
};
static_assert(sizeof(SliderMagic) == 32);

// Process-wide tables, written only by bitboard_tables_init.
extern std::uint8_t bit_count_16[65536];
extern std::uint8_t square_distance[64][64];
// Per square: [0] bishop, [1] rook; both records share one 64-byte line.
alignas(64) extern SliderMagic slider_magics[64][2];
extern Bitboard bishop_attack_table[5248];
extern Bitboard rook_attack_table[102400];
extern Bitboard line_mask[64][64];
extern Bitboard between_mask[64][64];
extern Bitboard ray_beyond_mask[64][64];

// Fills every table above. Once, single-threaded, before any position is set.
void bitboard_tables_init();

inline Bitboard bishop_attacks(Square s, Bitboard occupied) {
    const SliderMagic& m = slider_magics[s][0];
    return m.attacks[m.index(occupied)];
}

inline Bitboard rook_attacks(Square s, Bitboard occupied) {
    const SliderMagic& m = slider_magics[s][1];
    return m.attacks[m.index(occupied)];
}

inline Bitboard pawn_attacks(Colour c, Square s) { return empty_board_attacks[c][s]; }
inline Bitboard knight_steps(Square s) { return empty_board_attacks[knight][s]; }
inline Bitboard king_steps(Square s) { return empty_board_attacks[king][s]; }

// Attacks of a knight, bishop, rook, queen or king (types 2-6).
inline Bitboard piece_attacks(PieceType pt, Square s, Bitboard occupied) {
    switch (pt) {
        case bishop:
            return bishop_attacks(s, occupied);
        case rook:
            return rook_attacks(s, occupied);
        case queen:
            return bishop_attacks(s, occupied) | rook_attacks(s, occupied);
        default:
            return empty_board_attacks[pt][s];
    }
}

// Pawn captures of a whole set of pawns.
template <Colour C>
constexpr Bitboard pawn_attacks_of_set(Bitboard pawns) {
    return C == white ? shift<north_west>(pawns) | shift<north_east>(pawns)
                      : shift<south_west>(pawns) | shift<south_east>(pawns);
}

// A square set drawn as a text diagram, rank 8 at the top.
std::string bitboard_to_text(Bitboard b);

}  // namespace kelno
