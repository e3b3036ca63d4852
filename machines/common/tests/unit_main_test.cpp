// The unit main on its streams, as the runner and the ensemble drive it, over a unit of the
// test's own whose play hook answers the first legal move and remembers the position it was
// asked to play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/common/fallback.h"
#include "machines/common/testing/uci_session.h"
#include "machines/common/uci_main.h"

namespace brisel::machines {
namespace {

toolkit::FrontEndUnit g_io;
ReceivedPosition g_position;
int g_plays = 0;
toolkit::RulesBoard g_played{};

int always_on() { return 1; }

int play_first_legal(GoContext& go, toolkit::RulesMove* move) {
    ++g_plays;
    g_played = go.board;
    *move = go.legal[0];
    return 1;
}

int test_main(int, char**) {
    static const UnitDescription unit{
        .io = &g_io,
        .id_name = "id name essai",
        .id_author = "id author essai",
        .option_line = "option name Vitesse type string default 0",
        .journal_variable = "ESSAI_JOURNAL",
        .speed_variable = nullptr,
        .rom_variable = nullptr,
        .rom_path = nullptr,
        .speed = nullptr,
        .read_speed_option = nullptr,
        .read_speed_environment = nullptr,
        .speed_journal = nullptr,
        .speed_max_word = nullptr,
        .speed_clamp_journal = nullptr,
        .position = g_position.parts(),
        .budget_margin = kBudgetMargin,
        .budget_floor = kBudgetFloor,
        .reset = nullptr,
        .start = always_on,
        .powered_on = always_on,
        .new_game = nullptr,
        .play = play_first_legal,
        .retry = nullptr,
        .clear_in_step = nullptr,
        .fallback = FallbackRule::kFirstLegal,
        .fallback_info = kFallbackInfo,
        .before_answer = nullptr,
        .unreadable_info = "info string position FEN illisible",
        .firmware = nullptr,
        .absent_info = nullptr,
    };
    return unit_main(unit);
}

bool always_present() { return true; }

const UnitInterface kTestUnit{"essai", test_main, &g_io.streams.machine_in, &g_io.streams.machine_out,
                              always_present};

std::string game_of(int moves) {
    std::string line = "position startpos moves";
    const char* shuffle[4] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    for (int i = 0; i < moves; ++i) line += shuffle[i % 4];
    return line;
}

// A "position" the unit refuses, in any of its ways, leaves nothing of the position before
// it: the next "go" answers "bestmove 0000" with a line saying why, without playing, and a
// later good position plays again.
TEST(UnitMain, RefusedPositionLeavesNoStalePositionBehind) {
    const std::string too_long[] = {
        // More characters than an input line holds: the reader never passes them on.
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves" + std::string(9000, ' ') + "e1e2",
        game_of(1700),
    };
    struct Case {
        std::string line;
        std::string info;
    };
    std::vector<Case> cases;
    for (const std::string& line : too_long)
        cases.push_back({line, "info string position refusee : ligne de " + std::to_string(line.size()) +
                                   " caracteres, une ligne en tient au plus 8191"});
    // More moves than a game holds; more words than the command table holds.
    cases.push_back(
        {game_of(1200), "info string position refusee : 1200 coups, la partie en tient au plus 1199"});
    cases.push_back({game_of(1300), "info string position refusee : "});

    testing::SessionUnit unit{&kTestUnit, "ESSAI_JOURNAL", {}, nullptr};
    testing::UciSession s(unit, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 50) + "... (" + std::to_string(c.line.size()) + " characters)");
        s.send("position startpos moves e2e4");
        s.send("go movetime 100");
        ASSERT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
        const int plays = g_plays;
        s.send(c.line);
        s.send("go movetime 100");
        const std::string info = s.wait_for("info string position refusee", 60);
        EXPECT_EQ(info.substr(0, c.info.size()), c.info);
        EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
        EXPECT_EQ(g_plays, plays) << "the machine was asked to play";
        // Only what the next position says counts.
        s.send("position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1");
        s.send("go movetime 100");
        EXPECT_NE(s.wait_for("bestmove"), "bestmove 0000");
        EXPECT_EQ(g_plays, plays + 1);
        EXPECT_EQ(g_played.squares[60], -6) << "played on the new position";
        EXPECT_EQ(g_played.squares[4], 6);
    }
    const std::string length = std::to_string(too_long[0].size());
    EXPECT_TRUE(s.wait_journal("ligne recue de " + length + " caracteres (plus de 8191) : ignoree entiere"));
    EXPECT_TRUE(s.wait_journal("< position (ligne de " + length + " caracteres, ignoree)"));
    EXPECT_TRUE(s.wait_journal("position refusee : ligne de " + length + " caracteres (plus de 8191)"));
    s.finish();
}

// A "go" too long to be read is told at once and answered "bestmove 0000" without
// playing; the lines after it are served as usual.
TEST(UnitMain, OverLongGoIsAnsweredWithoutPlaying) {
    testing::SessionUnit unit{&kTestUnit, "ESSAI_JOURNAL", {}, nullptr};
    testing::UciSession s(unit, nullptr);
    const std::string go = "go movetime 100" + std::string(9000, ' ') + "depth 1";
    s.send("position startpos moves e2e4");
    const int plays = g_plays;
    s.send(go);
    EXPECT_EQ(s.wait_for("info string ligne recue"),
              "info string ligne recue de " + std::to_string(go.size()) + " caracteres (plus de 8191) : ignoree entiere");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
    EXPECT_EQ(g_plays, plays);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    EXPECT_TRUE(s.wait_journal("< go (ligne de " + std::to_string(go.size()) + " caracteres, ignoree)"));
    s.finish();
}

}  // namespace
}  // namespace brisel::machines
