/*
 * Checks the readers that turn the firmware's RAM into a rules board, a move or a journal line,
 * and the snapshot that puts the machine back. The cases write the board bytes straight into the
 * unit's memory, so no firmware runs. The machine, the game record and the journal belong to the
 * shared unit, which is why the fixture empties the board before each case.
 */
#include "machines/victoria/readers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "machines/victoria/game.h"
#include "machines/victoria/instantane.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/unit_io.h"
#include "platform/process.h"

namespace brisel::victoria {
namespace {

// The firmware's board in RAM, written the way the firmware keeps it.
struct ReadersFixture : ::testing::Test {
    VicMachine& m = vic_machine();
    void SetUp() override { clear(); }
    // Eight rows of 16 bytes, of which the first eight are squares; 0xFF is an empty square.
    void clear() { std::memset(m.block.memory + kBoardBase, 0xFF, 0x80); }
    void put(const char* square, uint8_t code) {
        // For e4 the offset is 16 * 3 + 4 = 0x34.
        m.block.memory[kBoardBase + 16 * (square[1] - '1') + (square[0] - 'a')] = code;
    }
    void start_position() {
        // Bit 0 of a code is the colour, set for Black. The even codes are 0 pawn, 2 knight, 4
        // king, 6 bishop, 8 rook and 10 queen.
        const uint8_t back[8] = {8, 2, 6, 10, 4, 6, 2, 8};
        for (int f = 0; f < 8; ++f) {
            m.block.memory[kBoardBase + f] = back[f];
            m.block.memory[kBoardBase + 0x10 + f] = 0;
            m.block.memory[kBoardBase + 0x60 + f] = 1;
            m.block.memory[kBoardBase + 0x70 + f] = static_cast<uint8_t>(back[f] | 1);
        }
    }
};

TEST_F(ReadersFixture, RowOneDecodesPieceBytes) {
    const uint8_t row[8] = {8, 2, 6, 10, 4, 7, 3, 9};
    std::memcpy(m.block.memory + kBoardBase, row, 8);
    toolkit::RulesBoard b{};
    ASSERT_EQ(vic_read_machine_board(&b), 1);
    // Code 7 is 6 with the Black bit, a bishop, and so reads as -3.
    const int8_t expected[8] = {4, 2, 3, 5, 6, -3, -2, -4};
    for (int f = 0; f < 8; ++f) EXPECT_EQ(b.squares[f], expected[f]) << f;
    EXPECT_EQ(b.squares[8], 0);
}

TEST_F(ReadersFixture, OnlyTheSixtyFourSquaresMustBeReadable) {
    toolkit::RulesBoard b{};
    m.block.memory[0x0508] = 0x0C;  // between the rows: not part of the board
    EXPECT_EQ(vic_read_machine_board(&b), 1);
    // The same byte now stands on a real square and matches no piece code, so the whole read
    // fails.
    put("h8", 0x0C);
    EXPECT_EQ(vic_read_machine_board(&b), 0);
}

TEST_F(ReadersFixture, MoveIsTheLegalMoveWhoseResultMatches) {
    start_position();
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    toolkit::game_record_reset(&vic_game(), &start);
    // The RAM now shows the position after e2e4 while the game record is still one move behind.
    // The reader finds the move from that difference.
    put("e2", 0xFF);
    put("e4", 0);
    toolkit::RulesMove move{};
    ASSERT_EQ(vic_read_move(&move), 1);
    EXPECT_EQ(move.from, 12);
    EXPECT_EQ(move.to, 28);
    EXPECT_EQ(move.promotion, 0);
    toolkit::rules_make_move(&vic_game().board, &move);  // the game now holds e2e4
    // Record and RAM agree again, so no legal move leads from one to the other.
    EXPECT_EQ(vic_read_move(&move), 0);
}

TEST_F(ReadersFixture, PromotionIsReadFromThePieceOnTheLastRank) {
    toolkit::RulesBoard game{};
    std::memset(game.squares, 0, sizeof game.squares);
    game.side = 1;
    game.ep_square = -1;
    game.squares[4] = toolkit::king;
    game.squares[60] = -toolkit::king;
    game.squares[48] = toolkit::pawn;  // a7
    toolkit::game_record_reset(&vic_game(), &game);
    put("e1", 4);
    put("e8", 5);
    // The four promotions on a8 share their from and to squares; code 10 alone singles out the
    // queen.
    put("a8", 10);  // a White queen
    toolkit::RulesMove move{};
    ASSERT_EQ(vic_read_move(&move), 1);
    EXPECT_EQ(move.to, 56);
    EXPECT_EQ(move.promotion, toolkit::queen);
}

TEST_F(ReadersFixture, SnapshotRestoreBringsTheCycleCountBackAndReleasesKeys) {
    m.core.cpu.cycles = 123456;
    m.block.memory[0x0FFF] = 0x5A;
    m.io.sensors[3] = 0x81;
    // 16 * 8192 = 131072 is the first tick after cycle 123456. It has to come back together with
    // the count, or ticks would fall at the wrong cycles.
    m.next_tick = 8192 * 16;
    static VicInstantane snapshot;
    vic_snapshot_take(&snapshot);
    EXPECT_EQ(snapshot.valid, 1);
    m.core.cpu.cycles = 999999;
    m.block.memory[0x0FFF] = 0;
    m.io.sensors[3] = 0;
    m.io.key_lines[0] = 0x02;
    m.io.key_lines[1] = 0x40;
    vic_snapshot_restore(snapshot);
    EXPECT_EQ(m.core.cpu.cycles, 123456u);
    EXPECT_EQ(m.block.memory[0x0FFF], 0x5A);
    EXPECT_EQ(m.io.sensors[3], 0x81);
    EXPECT_EQ(m.next_tick, 8192u * 16);
    EXPECT_EQ(m.io.key_lines[0], 0);
    EXPECT_EQ(m.io.key_lines[1], 0);
}

// The status dump's last journal line, with the unit's journal pointed at a file of the test.
std::string dump_line(const char* word) {
    const std::string path =
        ::testing::TempDir() + "victoria_status_dump_" + std::to_string(platform::process_id()) + ".txt";
    // A file left by an earlier run would put an old line first, and the first line is the one
    // read below.
    std::remove(path.c_str());
    vic_unit().journal.set_path(path.c_str());
    vic_status_dump(word);
    vic_unit().journal.set_path("");
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line.size() > 9 ? line.substr(9) : line;  // after "hh:mm:ss "
}

TEST_F(ReadersFixture, StatusDumpShowsLedsAndTheBoardText) {
    start_position();
    // Each column gets its own value, 01, 11 up to 91, so a wrong order would show.
    for (int i = 0; i < kLedColumns; ++i) m.io.leds[i] = static_cast<uint8_t>(0x10 * i + 1);
    EXPECT_EQ(dump_line("attente"),
              "  attente : diodes 01 11 21 31 41 51 61 71 81 91 echiquier "
              "rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNR/");
}

TEST_F(ReadersFixture, StatusDumpOfAnUnreadableBoardGivesTheRawRows) {
    std::memset(m.io.leds, 0, sizeof m.io.leds);
    put("a1", 0x0C);
    // This is a valid Black pawn. It marks h8 as the last byte of the first row printed, while a1
    // opens the last row.
    put("h8", 0x01);
    EXPECT_EQ(dump_line("fen"),
              "  fen : diodes 00 00 00 00 00 00 00 00 00 00 echiquier "
              "ffffffffffffff01/ffffffffffffffff/ffffffffffffffff/ffffffffffffffff/"
              "ffffffffffffffff/ffffffffffffffff/ffffffffffffffff/0cffffffffffffff/");
}

}  // namespace
}  // namespace brisel::victoria
