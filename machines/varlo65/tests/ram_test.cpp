// The firmware's RAM as the front end reads it: its board against a RulesBoard, the
// principal variation checked move by move, score texts and the node counter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machines/varlo65/machine.h"
#include "machines/varlo65/ram.h"

namespace brisel::varlo65 {
namespace {

// Every test starts with the initial position in RAM and the same position in start. The board is
// laid out as 0x88 from 0x0300, so a square lies at 0x0300 + 16 x rank + file. White pieces are 1
// to 6, pawn to king in the order pawn, knight, bishop, rook, queen, king, and Black's are the
// same codes plus 8.
struct RamFixture : ::testing::Test {
    toolkit::RulesBoard start{};
    void SetUp() override {
        // The zeroed side byte already means White to move, so SetUp does not have to write it.
        std::memset(g_varlo.memory, 0, sizeof g_varlo.memory);
        toolkit::rules_init(&start);
        const uint8_t rank1[] = {4, 2, 3, 5, 6, 3, 2, 4};
        for (int f = 0; f < 8; ++f) {
            g_varlo.memory[0x0300 + f] = rank1[f];
            g_varlo.memory[0x0310 + f] = 1;
            g_varlo.memory[0x0360 + f] = 9;
            g_varlo.memory[0x0370 + f] = static_cast<uint8_t>(rank1[f] + 8);
        }
    }
    // Takes from and to bytes in turn, so the stored length is half the byte count: four bytes
    // make two moves. Bytes left by a longer list stay in RAM behind the new ones.
    void pv(std::initializer_list<uint8_t> pairs) {
        g_varlo.memory[kRamPvLength] = static_cast<uint8_t>(pairs.size() / 2);
        int i = 0;
        for (uint8_t b : pairs) g_varlo.memory[kRamPv + i++] = b;
    }
};

TEST_F(RamFixture, BoardMatchesComparesSquaresAndSideOnly) {
    EXPECT_EQ(varlo_board_matches(start), 1);
    // Offset 0x08 has bit 3 set, so it is no square, and a comparison running straight through
    // memory would trip on it.
    g_varlo.memory[0x0308] = 0x77;  // beside the board
    EXPECT_EQ(varlo_board_matches(start), 1);
    // 8 is Black to move, the same bit that marks a Black piece.
    g_varlo.memory[kRamSide] = 8;
    EXPECT_EQ(varlo_board_matches(start), 0);
    start.side = 0;
    EXPECT_EQ(varlo_board_matches(start), 1);
    start.castling = 0;  // not compared
    start.ep_square = 20;
    EXPECT_EQ(varlo_board_matches(start), 1);
    // The byte was 14, the Black king (6 + 8). Without the 8 it is White's, so colour counts as
    // well as kind.
    g_varlo.memory[0x0374] = 6;  // a White king on e8
    EXPECT_EQ(varlo_board_matches(start), 0);
}

TEST_F(RamFixture, PrincipalVariationIsCutAtItsFirstMoveNotLegal) {
    struct Case {
        std::initializer_list<uint8_t> pairs;
        int result;
        int count;
        const char* first;
        const char* second;
    } cases[] = {
        {{0x14, 0x34, 0x64, 0x44}, 1, 2, "e2e4", "e7e5"},
        {{0x14, 0x34, 0x08, 0x10}, 1, 1, "e2e4", ""},  // 0x08 is no square
        {{0x14, 0x34, 0x14, 0x34}, 1, 1, "e2e4", ""},  // not legal in the position reached
        {{0x18, 0x34}, 0, 0, "", ""},
    };
    // In the third case e2e4 is played first, then the same bytes find e2 empty and Black to move,
    // so the count stays 1 although the stored length is 2. Depth and score are delivered even
    // when no move survives.
    for (const Case& c : cases) {
        pv(c.pairs);
        g_varlo.memory[kRamDepth] = 7;
        // The score is a signed 16-bit value, low byte first: 0xFF38 is 65336, less 65536 gives
        // -200.
        g_varlo.memory[kRamScore] = 0x38;  // -200
        g_varlo.memory[kRamScore + 1] = 0xFF;
        VarloPv got{};
        EXPECT_EQ(varlo_read_pv(&got, start), c.result);
        EXPECT_EQ(got.count, c.count);
        EXPECT_EQ(got.depth, 7);
        EXPECT_EQ(got.score, -200);
        EXPECT_STREQ(got.moves[0], c.first);
        EXPECT_STREQ(got.moves[1], c.second);
    }
}

TEST_F(RamFixture, PvLengthOutsideOneToEightGivesNothing) {
    // 0 and 9 lie just outside the accepted range, and 255 is the largest value the byte can hold.
    for (uint8_t n : {0, 9, 255}) {
        pv({0x14, 0x34});
        g_varlo.memory[kRamPvLength] = n;
        g_varlo.memory[kRamDepth] = 5;
        VarloPv got{};
        // The non-zero fill proves that the reader clears depth and count itself, even with a
        // depth of 5 in RAM.
        std::memset(&got, 0x5A, sizeof got);
        EXPECT_EQ(varlo_read_pv(&got, start), 0);
        EXPECT_EQ(got.depth, 0);
        EXPECT_EQ(got.count, 0);
    }
}

TEST_F(RamFixture, APromotionInThePvIsTakenAsAQueen) {
    toolkit::RulesBoard b{};
    // Squares here count from a1 = 0 to h8 = 63, so e7 is 6 x 8 + 4 = 52. RAM still holds the
    // initial position, so the move is legal only on the board passed in.
    b.squares[52] = toolkit::pawn;  // e7
    b.squares[0] = toolkit::king;
    b.squares[63] = -toolkit::king;
    b.side = 1;
    b.ep_square = -1;
    // The two bytes name squares only and leave no place for the promotion piece.
    pv({0x64, 0x74});
    VarloPv got{};
    EXPECT_EQ(varlo_read_pv(&got, b), 1);
    EXPECT_STREQ(got.moves[0], "e7e8q");
}

// A score above 29900 in size is a mate, 30000 less that size plies away, rounded up to moves:
// 29997 is 3 plies, so mate 2, and 29901 is 99 plies, so mate 50. At exactly 29900 it is still
// centipawns.
TEST_F(RamFixture, ScoreTexts) {
    struct Case {
        int score;
        const char* text;
    } cases[] = {
        {29999, " score mate 1"},
        {29997, " score mate 2"},
        {29901, " score mate 50"},
        {29900, " score cp 29900"},
        {-29900, " score cp -29900"},
        {-29901, " score mate -50"},
        {-29998, " score mate -1"},
        {0, " score cp 0"},
        {-17, " score cp -17"},
        // Beyond the mate scores the firmware uses, the distance stays at least 1.
        {30001, " score mate 1"},
        {30000, " score mate 1"},
        {32767, " score mate 1"},
        {-30001, " score mate -1"},
        {-32768, " score mate -1"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        char* cursor = buffer;
        varlo_score_text(&cursor, c.score);
        EXPECT_EQ(std::string(buffer), c.text) << c.score;
        // The cursor must end on the closing null, so that the next piece of text can be appended
        // there.
        EXPECT_EQ(cursor, buffer + std::strlen(c.text));
    }
}

TEST_F(RamFixture, NodeCounterIsLittleEndian32Bits) {
    const uint8_t bytes[] = {0x10, 0x27, 0x00, 0x00};
    std::memcpy(g_varlo.memory + kRamNodes, bytes, 4);
    EXPECT_EQ(varlo_nodes(), 10000u);
    // With the top bit set, the count must still come out as a large unsigned number, not a
    // negative one.
    g_varlo.memory[kRamNodes + 3] = 0x80;
    EXPECT_EQ(varlo_nodes(), 0x80002710u);
}

TEST(Varlo0x88, SquaresWithBit3Or7AreNoSquares) {
    // Rank 1 and file 4, both counted from 0, give 1 x 8 + 4 = 12.
    EXPECT_EQ(square_of_0x88(0x14), 12);
    EXPECT_EQ(square_of_0x88(0x77), 63);
    EXPECT_EQ(square_of_0x88(0x1C), -1);  // would fold onto e2 by its low three bits
    EXPECT_EQ(square_of_0x88(0x80), -1);
}

}  // namespace
}  // namespace brisel::varlo65
