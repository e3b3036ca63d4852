// The match tool's arithmetic, its opening list, and short matches of two kelno processes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kelno/search/game_referee.h"
#include "platform/process.h"
#include "tools/match/match.h"

namespace Kelno::Match {
namespace {

TEST(MatchStatistics, EloAndInterval) {
    struct Case {
        int w, d, l;
        double elo, low, high;
    };
    // Score 0.7: -400 log10(1/0.7 - 1) = 147.2; the per-game spread is 0.4, so the 95% bounds
    // are 0.7 -+ 1.96 x 0.4 / 10, scores 0.6216 and 0.7784.
    const Case cases[] = {
        {60, 20, 20, 147.2, 86.2, 218.3},
        {50, 100, 50, 0.0, -34.0, 34.0},
        {0, 200, 0, 0.0, 0.0, 0.0},
        {20, 20, 60, -147.2, -218.3, -86.2},
    };
    for (const Case& c : cases) {
        const EloEstimate e = elo_estimate(c.w, c.d, c.l);
        EXPECT_NEAR(e.elo, c.elo, 0.1) << c.w << "-" << c.d << "-" << c.l;
        EXPECT_NEAR(e.low, c.low, 0.5) << c.w << "-" << c.d << "-" << c.l;
        EXPECT_NEAR(e.high, c.high, 0.5) << c.w << "-" << c.d << "-" << c.l;
    }
}

TEST(MatchStatistics, SummaryCountsForTheFirstEngine) {
    std::vector<GameRecord> games(5);
    games[0].white = 0, games[0].result = 1;  // first wins as White
    games[1].white = 1, games[1].result = 1;  // first loses as Black
    games[2].white = 1, games[2].result = -1, games[2].end = GameEnd::time_loss, games[2].offender = 1;
    games[3].white = 0, games[3].result = -1, games[3].end = GameEnd::illegal_move, games[3].offender = 0;
    games[4].white = 0, games[4].result = 0;
    const MatchSummary m = summarise(games);
    EXPECT_EQ(m.wins, 2);
    EXPECT_EQ(m.draws, 1);
    EXPECT_EQ(m.losses, 2);
    EXPECT_EQ(m.time_losses[1], 1);
    EXPECT_EQ(m.time_losses[0], 0);
    EXPECT_EQ(m.illegal_moves[0], 1);
}

TEST(MatchOpenings, TheShippedListIsLegalAndABadLineIsNamed) {
    std::vector<std::string> openings;
    std::string error;
    ASSERT_TRUE(read_openings(KELNO_MATCH_OPENINGS, &openings, &error)) << error;
    EXPECT_GE(openings.size(), 40u);
    const std::string bad = (std::filesystem::path(::testing::TempDir()) /
                             ("match_bad_openings_" + std::to_string(platform::process_id()) + ".txt"))
                                .string();
    {
        std::ofstream out(bad);
        out << "# comment\n\ne2e4 e7e5\ne2e4 e7e5 e1e3\n";
    }
    openings.clear();
    EXPECT_FALSE(read_openings(bad, &openings, &error));
    EXPECT_NE(error.find("line 4: illegal move e1e3"), std::string::npos) << error;
}

// Two kelno processes play both colours of one opening: every game ends by the rules (or the
// move limit), nobody is charged a fault, and the recorded moves replay legally.
// A fresh scratch folder for this test process.
std::string scratch_folder(const std::string& prefix) {
    const std::string folder =
        (std::filesystem::path(::testing::TempDir()) / (prefix + std::to_string(platform::process_id()))).string();
    std::filesystem::create_directories(folder);
    return folder;
}

// A scratch folder that is missing, or a file, is refused with its name before any engine starts.
TEST(MatchScratch, OnlyAnExistingFolderIsTaken) {
    const std::string folder = scratch_folder("match_scratch_");
    const std::string file = folder + "/a_file";
    std::ofstream(file) << "x";
    const struct {
        std::string path;
        bool ok;
        const char* error;
    } cases[] = {{folder, true, ""},
                 {folder + "/missing", false, "/missing: no such folder"},
                 {file, false, "/a_file: not a folder"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(check_scratch_folder(c.path, &error), c.ok) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Two kelno processes with a small table, quiet, their files in the folder.
MatchSettings two_kelnos(const std::string& folder) {
    MatchSettings s;
    for (int e = 0; e < 2; ++e) {
        s.engines[e].command = KELNO_ENGINE;
        s.engines[e].name = e == 0 ? "first" : "second";
        s.engines[e].options = {{"Hash", "16"}};
    }
    s.scratch_folder = folder;
    s.progress = false;
    return s;
}

TEST(MatchPlay, KelnoAgainstItselfAtFixedNodesAndAtAClock) {
    struct Case {
        const char* what;
        std::uint64_t nodes;
        long long base_ms, increment_ms;
    };
    const Case cases[] = {{"fixed nodes", 400, 0, 0}, {"clock", 0, 2000, 50}};
    const std::string folder = scratch_folder("match_play_");
    for (const Case& c : cases) {
        MatchSettings s = two_kelnos(folder);
        s.games = 2;
        s.concurrency = 2;
        s.nodes = c.nodes;
        s.base_ms = c.base_ms;
        s.increment_ms = c.increment_ms;
        // The test machine is shared and loaded: a second of grace, as in every clock game here.
        s.grace_ms = 1000;
        s.openings = {"e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6"};
        const std::vector<GameRecord> games = play_match(s);
        ASSERT_EQ(games.size(), 2u) << c.what;
        for (const GameRecord& g : games) {
            EXPECT_EQ(g.offender, -1)
                << c.what << ": game " << g.number << " " << game_end_name(g.end) << ": " << g.detail;
            EXPECT_EQ(g.white, g.number % 2) << c.what;
            kelno::GameReferee referee;
            for (const std::string& m : g.moves) ASSERT_TRUE(referee.play(m)) << c.what << ": " << m;
            const bool by_rules = g.end == GameEnd::checkmate || g.end == GameEnd::stalemate ||
                                  g.end == GameEnd::repetition || g.end == GameEnd::fifty_moves ||
                                  g.end == GameEnd::material;
            EXPECT_TRUE(by_rules ? referee.end() != kelno::RulesEnd::none : g.end == GameEnd::move_limit)
                << c.what << ": " << game_end_name(g.end);
            if (g.end == GameEnd::checkmate)
                EXPECT_EQ(g.result, referee.position().side_to_move() == kelno::white ? -1 : 1) << c.what;
            else
                EXPECT_EQ(g.result, 0) << c.what;
        }
    }
    std::filesystem::remove_all(folder);
}

// Two matches side by side in one scratch folder (as two runs started from one folder are):
// each reads its own engines only.
TEST(MatchPlay, MatchesSideBySideInOneFolderKeepTheirEnginesApart) {
    const std::string folder = scratch_folder("match_side_by_side_");
    MatchSettings s = two_kelnos(folder);
    s.games = 4;
    s.concurrency = 2;
    s.nodes = 300;
    s.openings = {"e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6", "d2d4 g8f6 c2c4 e7e6 g1f3 d7d5"};
    std::vector<GameRecord> results[2];
    std::thread other([&] { results[1] = play_match(s); });
    results[0] = play_match(s);
    other.join();
    for (const std::vector<GameRecord>& games : results) {
        ASSERT_EQ(games.size(), 4u);
        for (const GameRecord& g : games)
            EXPECT_EQ(g.offender, -1) << "game " << g.number << " " << game_end_name(g.end) << ": " << g.detail;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Kelno::Match
