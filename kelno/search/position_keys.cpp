/*
 * Fills the random tables that positions are hashed with, and a cuckoo table that finds a
 * reversible move from the key difference it causes. One seeded generator feeds the random tables
 * in a fixed order, so changing the order of the draws changes the keys. position_keys_init has to
 * run before a position is set up, since Position::compute_state reads these tables.
 */
#include "kelno/search/position_keys.h"

#include <utility>

#include "kelno/search/bitboard.h"
#include "kelno/search/random.h"

namespace kelno {

std::uint64_t piece_square_keys[16][64];
std::uint64_t en_passant_keys[8];
std::uint64_t castling_keys[16];
std::uint64_t side_key;
std::uint64_t no_pawns_key;
std::uint64_t cuckoo_keys[cuckoo_size];
PackedMove cuckoo_moves[cuckoo_size];

void position_keys_init() {
    XorShift64Star rng(key_seed);

    for (Piece p : all_pieces)
        for (int s = 0; s < 64; ++s) piece_square_keys[p][s] = rng.next();
    // Pawns cannot stand on their last rank, so a zero there makes the XOR do nothing. The values
    // are drawn first and then overwritten, which leaves the later draws unchanged.
    for (int f = 0; f < 8; ++f) {
        piece_square_keys[white_pawn][make_square(f, 7)] = 0;
        piece_square_keys[black_pawn][make_square(f, 0)] = 0;
    }
    for (auto& k : en_passant_keys) k = rng.next();
    for (auto& k : castling_keys) k = rng.next();
    side_key = rng.next();
    no_pawns_key = rng.next();

    // Cuckoo table: every reversible piece move (no pawns) by its key difference.
    for (auto& k : cuckoo_keys) k = 0;
    for (auto& m : cuckoo_moves) m = PackedMove::none();
    for (Piece p : all_pieces) {
        if (type_of(p) == pawn) continue;
        for (int s1 = 0; s1 < 64; ++s1) {
            // Starting above s1 stores a pair once; XOR gives the same key in both directions.
            for (int s2 = s1 + 1; s2 < 64; ++s2) {
                if (!(piece_attacks(type_of(p), Square(s1), 0) & square_bb(Square(s2)))) continue;
                PackedMove move{Square(s1), Square(s2)};
                std::uint64_t key = piece_square_keys[p][s1] ^ piece_square_keys[p][s2] ^ side_key;
                int slot = cuckoo_slot_1(key);
                while (true) {
                    // The new entry takes the slot and the evicted one moves to its other slot,
                    // until an empty slot has been filled.
                    std::swap(cuckoo_keys[slot], key);
                    std::swap(cuckoo_moves[slot], move);
                    if (move == PackedMove::none()) break;
                    slot = slot == cuckoo_slot_1(key) ? cuckoo_slot_2(key) : cuckoo_slot_1(key);
                }
            }
        }
    }
}

}  // namespace kelno
