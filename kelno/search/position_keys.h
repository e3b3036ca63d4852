// Process-wide hash keys of positions and the cuckoo table of reversible piece moves.
// position_keys_init fills them once at start-up, after bitboard_tables_init.
#pragma once

#include <cstdint>

#include "kelno/search/types.h"

namespace kelno {

// [piece][square]; rows 0, 7, 8 and 15 stay zero, as do the keys of White pawns on rank 8
// and Black pawns on rank 1 (so a promoting pawn's arrival costs nothing).
extern std::uint64_t piece_square_keys[16][64];
extern std::uint64_t en_passant_keys[8];
extern std::uint64_t castling_keys[16];
extern std::uint64_t side_key;
extern std::uint64_t no_pawns_key;

inline constexpr int cuckoo_size = 8192;
extern std::uint64_t cuckoo_keys[cuckoo_size];
extern PackedMove cuckoo_moves[cuckoo_size];

constexpr int cuckoo_slot_1(std::uint64_t key) { return int(key & 0x1FFF); }
constexpr int cuckoo_slot_2(std::uint64_t key) { return int((key >> 16) & 0x1FFF); }

// Seed of the key generator.
inline constexpr std::uint64_t key_seed = 1070372;

void position_keys_init();

}  // namespace kelno
