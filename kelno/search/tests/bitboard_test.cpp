// Attack tables: the worked values, the table layout, and every magic lookup against a
// plain ray walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kelno/search/bitboard.h"
#include "kelno/search/random.h"
#include "test_support.h"

namespace kelno {
namespace {

using test::sq;
using test::squares;

// Reference sliding attacks: walk each ray with file and rank arithmetic.
Bitboard walk_rays(Square s, Bitboard occupied, bool diagonal) {
    // Each pair is a file step and a rank step. Stepping both coordinates separately, instead of
    // adding to a square number, lets the bounds test end a ray at the edge, so it cannot wrap
    // from the h-file to the a-file.
    static const int rook_dirs[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    static const int bishop_dirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    Bitboard result = 0;
    for (const auto& d : diagonal ? bishop_dirs : rook_dirs) {
        int f = file_of(s) + d[0], r = rank_of(s) + d[1];
        for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
            // The square is added before the blocker test, so the first occupied square belongs to
            // the attacks, whatever the colour of the piece on it.
            result |= square_bb(make_square(f, r));
            if (occupied & square_bb(make_square(f, r))) break;
        }
    }
    return result;
}

// With a1 as bit 0, the low byte FE is b1 to h1 and the 01 in each higher byte is a2 to a8. The
// start square is never part of its own attacks.
TEST(Bitboard, SliderAttacksOfA1) {
    EXPECT_EQ(rook_attacks(sq("a1"), 0), 0x01010101010101FEull);
    EXPECT_EQ(bishop_attacks(sq("a1"), 0), 0x8040201008040200ull);
    EXPECT_EQ(rook_attacks(sq("a1"), squares({"a3", "c1"})), squares({"a2", "a3", "b1", "c1"}));
    // The square itself being occupied does not matter.
    EXPECT_EQ(rook_attacks(sq("a1"), squares({"a1", "a3", "c1"})), squares({"a2", "a3", "b1", "c1"}));
}

// The rows indexed by colour hold pawn attacks and those indexed by piece type the other pieces.
// In 0x20400 bits 10 and 17 are c2 and b3, the knight's two moves from a1; 0x302 is b1, a2 and b2.
// Row 7 has to stay empty.
TEST(Bitboard, EmptyBoardAttackRows) {
    EXPECT_EQ(empty_board_attacks[white][sq("a2")], 0x20000ull);  // b3
    EXPECT_EQ(empty_board_attacks[black][sq("a2")], 0x2ull);      // b1
    EXPECT_EQ(empty_board_attacks[knight][sq("a1")], 0x20400ull);
    EXPECT_EQ(empty_board_attacks[bishop][sq("a1")], 0x8040201008040200ull);
    EXPECT_EQ(empty_board_attacks[rook][sq("a1")], 0x01010101010101FEull);
    EXPECT_EQ(empty_board_attacks[king][sq("a1")], 0x302ull);
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(empty_board_attacks[queen][s],
                  empty_board_attacks[bishop][s] | empty_board_attacks[rook][s]);
        EXPECT_EQ(empty_board_attacks[7][s], 0u);
    }
    // Pawns on their last rank attack nothing; h-file pawns do not wrap to the a-file.
    EXPECT_EQ(empty_board_attacks[white][sq("c8")], 0u);
    EXPECT_EQ(empty_board_attacks[white][sq("h4")], squares({"g5"}));
    EXPECT_EQ(empty_board_attacks[black][sq("a5")], squares({"b4"}));
}

// A block has one entry for each subset of the square's mask, and the blocks follow one another in
// square order. The running totals therefore give the expected start of each block before its own
// size is added.
TEST(Bitboard, MagicBlocksAreContiguousAndSized) {
    std::size_t bishop_total = 0, rook_total = 0, largest_rook = 0;
    for (int s = 0; s < 64; ++s) {
        const std::size_t bishop_size = std::size_t(1) << popcount(slider_magics[s][0].mask);
        const std::size_t rook_size = std::size_t(1) << popcount(slider_magics[s][1].mask);
        EXPECT_EQ(slider_magics[s][0].attacks, bishop_attack_table + bishop_total) << "square " << s;
        EXPECT_EQ(slider_magics[s][1].attacks, rook_attack_table + rook_total) << "square " << s;
        // The shift leaves as many index bits as the mask has squares: a mask of 9 squares gives a
        // shift of 55 and indices 0 to 511.
        EXPECT_EQ(slider_magics[s][0].shift, 64u - popcount(slider_magics[s][0].mask));
        bishop_total += bishop_size;
        rook_total += rook_size;
        largest_rook = std::max(largest_rook, rook_size);
    }
    EXPECT_EQ(bishop_total, 5248u);
    // Four corners of 4096 entries, 24 other edge squares of 2048 and 36 inner squares of 1024
    // make 102400.
    EXPECT_EQ(rook_total, 102400u);
    EXPECT_EQ(largest_rook, 4096u);
    EXPECT_EQ(std::size_t(1) << popcount(slider_magics[sq("a1")][1].mask), 4096u);
    // The two records of a square share one cache line.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&slider_magics[0][0]) % 64, 0u);
    EXPECT_EQ(sizeof(slider_magics[0]), 64u);
}

// The last square of a ray is left out because a slider reaches it whether or not it is occupied.
// For the rook on a1 that drops a8 and h1 and leaves 12 squares; for the bishop on d4 it drops a1,
// h8, g1 and a7 and leaves 9.
TEST(Bitboard, RelevantMasksDropTheBoardEdges) {
    EXPECT_EQ(slider_magics[sq("a1")][1].mask,
              squares({"a2", "a3", "a4", "a5", "a6", "a7", "b1", "c1", "d1", "e1", "f1", "g1"}));
    EXPECT_EQ(slider_magics[sq("d4")][0].mask,
              squares({"c3", "b2", "e5", "f6", "g7", "e3", "f2", "c5", "b6"}));
}

TEST(Bitboard, EveryLookupMatchesARayWalk) {
    // A fixed seed gives the same occupancies in every run, so a failure can be repeated.
    XorShift64Star rng(12345);
    for (int s = 0; s < 64; ++s) {
        for (int i = 0; i < 300; ++i) {
            // The first round tests the empty board. In the others the AND of two draws leaves
            // about a quarter of the squares occupied, which lets rays run some way before they
            // are blocked.
            const Bitboard occupied = i == 0 ? 0 : rng.next() & rng.next();
            ASSERT_EQ(rook_attacks(Square(s), occupied), walk_rays(Square(s), occupied, false)) << s;
            ASSERT_EQ(bishop_attacks(Square(s), occupied), walk_rays(Square(s), occupied, true)) << s;
        }
    }
}

// Builds the tables a second time and expects the same result. The first contents must be copied
// beforehand, because the comparison reads the same global arrays after the rebuild.
TEST(Bitboard, SearchIsDeterministic) {
    std::vector<Bitboard> magics;
    for (auto& square : slider_magics) magics.insert(magics.end(), {square[0].magic, square[1].magic});
    std::vector<Bitboard> rooks(rook_attack_table, rook_attack_table + 102400);
    bitboard_tables_init();
    for (int s = 0; s < 64; ++s) {
        // The magics were stored in pairs, so square s has its bishop at 2 * s and its rook right
        // after it.
        EXPECT_EQ(slider_magics[s][0].magic, magics[2 * s]);
        EXPECT_EQ(slider_magics[s][1].magic, magics[2 * s + 1]);
    }
    EXPECT_TRUE(std::equal(rooks.begin(), rooks.end(), rook_attack_table));
}

// The between mask leaves out the first square and includes the second, so squares that share no
// line still give the second one. The line mask runs from edge to edge through both squares and is
// empty for equal or unaligned ones. The ray starts beside the first square and goes through the
// second to the edge, so the order of the arguments matters.
TEST(Bitboard, PairMasks) {
    EXPECT_EQ(between_mask[sq("a1")][sq("c3")], squares({"b2", "c3"}));
    EXPECT_EQ(between_mask[sq("a1")][sq("b3")], squares({"b3"}));
    EXPECT_EQ(between_mask[sq("e4")][sq("e4")], squares({"e4"}));
    EXPECT_EQ(between_mask[sq("e1")][sq("e8")], squares({"e2", "e3", "e4", "e5", "e6", "e7", "e8"}));
    EXPECT_EQ(line_mask[sq("e4")][sq("e4")], 0u);
    EXPECT_EQ(line_mask[sq("a1")][sq("c3")], 0x8040201008040201ull);
    EXPECT_EQ(line_mask[sq("b1")][sq("b7")], file_bb(1));
    EXPECT_EQ(line_mask[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(ray_beyond_mask[sq("c3")][sq("e5")], squares({"d4", "e5", "f6", "g7", "h8"}));
    EXPECT_EQ(ray_beyond_mask[sq("e5")][sq("c3")], squares({"d4", "c3", "b2", "a1"}));
    EXPECT_EQ(ray_beyond_mask[sq("a1")][sq("b3")], 0u);
}

// Distance is the larger of the file and rank differences: e4 to f6 is one file and two ranks, so
// 2.
TEST(Bitboard, DistancesAndBitCounts) {
    EXPECT_EQ(square_distance[sq("a1")][sq("h8")], 7);
    EXPECT_EQ(square_distance[sq("e4")][sq("f6")], 2);
    EXPECT_EQ(square_distance[sq("e4")][sq("e4")], 0);
    EXPECT_EQ(bit_count_16[65535], 16);
    EXPECT_EQ(bit_count_16[0], 0);
    // One bit in each of the four hex digits.
    EXPECT_EQ(bit_count_16[0x8421], 4);
}

TEST(Bitboard, PieceAttacksByType) {
    const Bitboard occupied = squares({"d6", "f4"});
    EXPECT_EQ(piece_attacks(queen, sq("d4"), occupied),
              rook_attacks(sq("d4"), occupied) | bishop_attacks(sq("d4"), occupied));
    // A full board must not change a knight's attacks, since it jumps.
    EXPECT_EQ(piece_attacks(knight, sq("a1"), ~0ull), 0x20400ull);
    EXPECT_EQ(piece_attacks(king, sq("h8"), 0), squares({"g8", "g7", "h7"}));
}

TEST(Bitboard, TextDiagram) {
    const std::string text = bitboard_to_text(squares({"a1", "h8"}));
    const std::string separator = "+---+---+---+---+---+---+---+---+\n";
    EXPECT_EQ(text.substr(0, separator.size()), separator);
    EXPECT_NE(text.find("|   |   |   |   |   |   |   | X | 8\n"), std::string::npos);
    EXPECT_NE(text.find("| X |   |   |   |   |   |   |   | 1\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 32), "  a   b   c   d   e   f   g   h\n");
    // Nine separators, eight ranks and the line of file letters.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
}

}  // namespace
}  // namespace kelno
