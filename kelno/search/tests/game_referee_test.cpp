// The referee of engine games: the end of a game by each rule, and moves it refuses.
#include "kelno/search/game_referee.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kelno {
namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(GameReferee, EndsGamesByEachRule) {
    struct Case {
        const char* fen;
        const char* moves;
        RulesEnd end;
    };
    const Case cases[] = {
        {kStart, "f2f3 e7e5 g2g4 d8h4", RulesEnd::checkmate},
        {kStart, "", RulesEnd::none},
        // The third occurrence of the start position, not the second.
        {kStart, "g1f3 g8f6 f3g1 f6g8", RulesEnd::none},
        {kStart, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", RulesEnd::repetition},
        // Black to move has no move and is not in check.
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", RulesEnd::stalemate},
        {"7k/8/5QK1/8/8/8/8/8 w - - 0 1", "f6f7", RulesEnd::stalemate},
        // The hundredth half-move without a capture or a pawn move.
        {"7k/8/8/8/8/8/R7/K7 w - - 99 80", "a2b2", RulesEnd::fifty_moves},
        {"7k/8/8/8/8/8/R7/K7 w - - 98 80", "a2b2", RulesEnd::none},
        // A mate on the hundredth half-move is a mate.
        {"7k/R7/6K1/8/8/8/8/8 w - - 99 80", "a7a8", RulesEnd::checkmate},
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", "", RulesEnd::material},
        {"7k/8/8/8/8/8/8/KN6 w - - 0 1", "", RulesEnd::material},
        {"7k/8/8/8/8/8/8/KB6 b - - 0 1", "", RulesEnd::material},
        // Bishops all on squares of one colour (b1 and c8 are light) cannot mate.
        {"2b4k/8/8/8/8/8/8/KB6 w - - 0 1", "", RulesEnd::material},
        {"1b5k/8/8/8/8/8/8/KB6 w - - 0 1", "", RulesEnd::none},
        {"7k/8/8/8/8/8/8/KNN5 w - - 0 1", "", RulesEnd::none},
        {"7k/8/8/8/8/8/8/KP6 w - - 0 1", "", RulesEnd::none},
        {"7k/8/8/8/8/8/8/KR6 w - - 0 1", "", RulesEnd::none},
    };
    for (const Case& c : cases) {
        GameReferee referee(c.fen);
        std::istringstream moves(c.moves);
        for (std::string m; moves >> m;) ASSERT_TRUE(referee.play(m)) << c.fen << ": " << m;
        EXPECT_EQ(referee.end(), c.end) << c.fen << " after " << c.moves;
    }
}

TEST(GameReferee, RefusesMovesThatAreNotLegalAndKeepsItsBoard) {
    GameReferee referee;
    EXPECT_TRUE(referee.play("e2e4"));
    EXPECT_FALSE(referee.play("e2e4"));  // no piece there any more
    EXPECT_FALSE(referee.play("e8e7"));  // the black king is blocked by its own pawn
    EXPECT_FALSE(referee.play("xyz"));
    EXPECT_TRUE(referee.play("e7e5"));
    EXPECT_EQ(referee.moves(), (std::vector<std::string>{"e2e4", "e7e5"}));
    EXPECT_EQ(referee.position().side_to_move(), white);
    EXPECT_EQ(referee.start_fen(), kStart);
}

}  // namespace
}  // namespace kelno
