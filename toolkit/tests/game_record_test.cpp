/*
 * Checks that a game record stores each move as text and plays it on its own board. Each test
 * resets a record to a position, looks its moves up on the record's current board, hands them to
 * game_record_move, then compares the stored bytes, the count or the board.
 */
#include "toolkit/game_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "toolkit/tests/board_text.h"

namespace {

using toolkit::GameRecord;
using toolkit::RulesBoard;
using toolkit::RulesMove;

// The 0x55 fill stands for stale memory: a field the tests read that reset or a move failed to set
// would show up instead of passing as zero.
std::unique_ptr<GameRecord> record_at(const RulesBoard& board) {
    auto record = std::make_unique<GameRecord>();
    std::memset(record.get(), 0x55, sizeof *record);
    toolkit::game_record_reset(record.get(), &board);
    return record;
}

// A text that matches no move fails the test without stopping it, and the caller still gets a move
// back.
RulesMove find(const RulesBoard& board, const char* text) {
    RulesMove move{};
    EXPECT_EQ(toolkit::rules_find_move(&board, text, &move), 1) << text;
    return move;
}

TEST(GameRecord, FirstMoveIsTextWithTwoZeroBytesAndPlayedOnTheBoard) {
    RulesBoard start;
    toolkit::rules_init(&start);
    auto record = record_at(start);
    RulesMove move = find(record->board, "e2e4");
    EXPECT_EQ(toolkit::game_record_move(record.get(), &move), 1);
    EXPECT_EQ(std::memcmp(record->moves[0], "e2e4\0\0", 6), 0);
    EXPECT_EQ(record->count, 1);
    EXPECT_EQ(record->board.side, 0);
    // The square the pawn jumped over: e3 = 2 * 8 + 4.
    EXPECT_EQ(record->board.ep_square, 20);
}

TEST(GameRecord, KnightPromotionIsFiveLettersAndOneZero) {
    auto record = record_at(board_text::from_fen("k7/4P3/8/8/8/8/8/K7 w - -"));
    RulesMove move = find(record->board, "e7e8n");
    toolkit::game_record_move(record.get(), &move);
    EXPECT_EQ(std::memcmp(record->moves[0], "e7e8n\0", 6), 0);
}

TEST(GameRecord, CastlingMovesTheRookOnTheBoard) {
    auto record = record_at(board_text::from_fen("4k3/8/8/8/8/8/8/4K2R w K -"));
    RulesMove move = find(record->board, "e1g1");
    toolkit::game_record_move(record.get(), &move);
    EXPECT_STREQ(record->moves[0], "e1g1");
    // The rook has gone from h1 (7) to f1 (5).
    EXPECT_EQ(record->board.squares[5], toolkit::rook);
    EXPECT_EQ(record->board.squares[7], 0);
}

// A full record refuses the next move instead of writing past its room.
TEST(GameRecord, FullRecordRefusesTheNextMove) {
    RulesBoard start;
    toolkit::rules_init(&start);
    auto record = record_at(start);
    // Both knights go out and back, so every fourth move restores the placement and the same four
    // texts stay legal for as long as the loop runs.
    const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < toolkit::game_record_room; ++i) {
        RulesMove move = find(record->board, shuffle[i % 4]);
        ASSERT_EQ(toolkit::game_record_move(record.get(), &move), 1);
    }
    RulesBoard before = record->board;
    RulesMove move = find(record->board, "g1f3");
    EXPECT_EQ(toolkit::game_record_move(record.get(), &move), 0);
    EXPECT_EQ(record->count, toolkit::game_record_room);
    EXPECT_EQ(std::memcmp(&record->board, &before, sizeof before), 0);
    // With a room of 1200 the last index is 1199, and 1199 % 4 = 3 picks "f6g8"; the refused
    // "g1f3" has not replaced it.
    EXPECT_STREQ(record->moves[toolkit::game_record_room - 1], "f6g8");
}

}  // namespace
