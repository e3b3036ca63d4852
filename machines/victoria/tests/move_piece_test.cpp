/*
 * Measures how long vic_move_piece takes in machine cycles and checks which squares the sensors
 * show as occupied afterwards. Each case edits a rules board, and play() copies it to the sensors
 * before the move and returns the cycles spent. The expected times imply 6144000 cycles a second:
 * a lift or a put takes 1843200, or 0.3 s.
 */
#include <gtest/gtest.h>

#include <vector>

#include "machines/victoria/machine.h"
#include "machines/victoria/power_on.h"

namespace brisel::victoria {
namespace {

// vic_move_piece on a machine that only runs NOPs: what counts is how long each move takes
// in machine time and what the sensors show afterwards.
struct MovePieceFixture : ::testing::Test {
    std::vector<uint8_t> rom = std::vector<uint8_t>(32768, 0xEA);
    VicMachine& m = vic_machine();
    toolkit::RulesBoard board{};
    void SetUp() override {
        rom[0x7FFC] = 0x00;
        rom[0x7FFD] = 0x80;
        // The interrupt vector also leads into the NOPs.
        rom[0x7FFE] = 0x00;
        rom[0x7FFF] = 0x80;
        vic_hardware_reset(rom.data());
        toolkit::rules_init(&board);
    }
    uint64_t play(const toolkit::RulesMove& move) {
        vic_set_sensors_from(board);
        const uint64_t before = m.core.cpu.cycles;
        vic_move_piece(board, move);
        return m.core.cpu.cycles - before;
    }
    // Square 35 (d5) is file 3, rank bit 4.
    bool occupied(int square) const { return (m.io.sensors[square & 7] >> (square >> 3)) & 1; }
};

TEST_F(MovePieceFixture, CastlingMovesTheRookAfterOnePointThreeSeconds) {
    for (int sq : {1, 2, 3, 5, 6}) board.squares[sq] = 0;
    EXPECT_NEAR(static_cast<double>(play({4, 6, 0})), 4 * 1843200.0 + 6144000.0, 64.0);
    EXPECT_TRUE(occupied(6) && occupied(5));
    EXPECT_FALSE(occupied(4) || occupied(7));
    // play() sets the sensors from the board again, so this castling starts with the king back on
    // e1.
    play({4, 2, 0});
    EXPECT_TRUE(occupied(2) && occupied(3));
    EXPECT_FALSE(occupied(4) || occupied(0));
}

TEST_F(MovePieceFixture, EnPassantLiftsTheTakenPawnLast) {
    board.squares[12] = 0;
    board.squares[36] = toolkit::pawn;  // e5
    board.squares[51] = 0;
    board.squares[35] = -toolkit::pawn;  // d5, just played
    board.ep_square = 43;
    // Lift e5, put on d6, wait 1.0 s, lift d5: 1.9 s in all.
    EXPECT_NEAR(static_cast<double>(play({36, 43, 0})), 3 * 1843200.0 + 6144000.0, 64.0);
    EXPECT_TRUE(occupied(43));
    EXPECT_FALSE(occupied(35) || occupied(36));
}

TEST_F(MovePieceFixture, PromotionPressesThePieceKeyAfterTheWait) {
    board.squares[48] = toolkit::pawn;
    // a8 must be empty, as a capture would add a third piece action.
    board.squares[56] = 0;
    // lift, put, 0.7 s, then the key: held 0.15 s and released 0.3 s.
    EXPECT_NEAR(static_cast<double>(play({48, 56, toolkit::knight})),
                2 * 1843200.0 + 4300800.0 + 921600.0 + 1843200.0, 64.0);
    EXPECT_TRUE(occupied(56));
    EXPECT_EQ(m.io.key_lines[1], 0);  // released again
}

TEST_F(MovePieceFixture, CaptureLiftsBothPiecesBeforePuttingOneDown) {
    board.squares[28] = toolkit::pawn;   // e4
    board.squares[35] = -toolkit::pawn;  // d5
    // d5 is occupied before and after, so only the time shows the taken pawn was lifted: 0.9 s,
    // not 0.6 s.
    EXPECT_NEAR(static_cast<double>(play({28, 35, 0})), 3 * 1843200.0, 64.0);
    EXPECT_TRUE(occupied(35));
    EXPECT_FALSE(occupied(28));
}

}  // namespace
}  // namespace brisel::victoria
