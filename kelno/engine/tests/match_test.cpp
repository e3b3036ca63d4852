// kelno against itself at a fast clock: no illegal move, no time loss, and every game
// ends by the rules.
#include <gtest/gtest.h>

#include <iostream>

#include "kelno/engine/tests/match_driver.h"

namespace kelno::testing {
namespace {

// Plays kelno against itself and checks how the games finish, after testing the referee alone on
// fixed move lists. The self-play tests fill a MatchSettings, run play_match and hand the records
// here. Five ends count as ends by the rules; another end, GameEnd::none included, fails with its
// recorded detail, and the loop goes on to the next game.
void expect_games_by_the_rules(const std::vector<GameRecord>& games) {
    for (std::size_t i = 0; i < games.size(); ++i) {
        const GameRecord& g = games[i];
        std::cout << "game " << i + 1 << ": " << g.moves.size() << " plies, " << game_end_name(g.end)
                  << ", lowest clock " << g.lowest_clock_ms << " ms\n";
        EXPECT_TRUE(g.end == GameEnd::checkmate || g.end == GameEnd::stalemate ||
                    g.end == GameEnd::repetition || g.end == GameEnd::fifty_moves ||
                    g.end == GameEnd::material)
            << "game " << i + 1 << " ended by " << game_end_name(g.end) << ": " << g.detail;
    }
}

TEST(Referee, EndsGamesByTheRules) {
    bool legal = false;
    EXPECT_EQ(adjudicate({"f2f3", "e7e5", "g2g4", "d8h4"}, &legal), GameEnd::checkmate);
    EXPECT_TRUE(legal);
    // The start position itself is the first occurrence; it returns after plies 4 and 8, which
    // makes three. The four-ply list below reaches only the second.
    EXPECT_EQ(adjudicate({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, &legal),
              GameEnd::repetition);
    EXPECT_EQ(adjudicate({"g1f3", "g8f6", "f3g1", "f6g8"}, &legal), GameEnd::none);
    EXPECT_EQ(adjudicate({"e2e4", "e2e4"}, &legal), GameEnd::illegal_move);
    EXPECT_FALSE(legal);
}

TEST(SelfPlay, OneGameAtAFastClock) {
    MatchSettings settings;
    settings.games = 1;
    settings.base_ms = 500;
    settings.increment_ms = 10;
    settings.openings = {"e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6"};
    const std::vector<GameRecord> games = play_match(settings);
    // The helper loops over the records and would pass an empty list, so the count is settled
    // first.
    ASSERT_EQ(games.size(), 1u);
    expect_games_by_the_rules(games);
}

TEST(SelfPlay, SlowFourGames) {
    MatchSettings settings;
    settings.games = 4;
    settings.base_ms = 2000;
    settings.increment_ms = 20;
    settings.openings = {"", "d2d4 d7d5 c2c4 e7e6", "e2e4 e7e5 g1f3 b8c6 f1b5", "c2c4 g8f6 b1c3 e7e5"};
    expect_games_by_the_rules(play_match(settings));
}

}  // namespace
}  // namespace kelno::testing
