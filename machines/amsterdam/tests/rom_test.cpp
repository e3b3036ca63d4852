// The built-in image itself (built only when it is): it boots, shows "PLAY" and plays a short
// game through the unit's UCI streams, every answer a legal move.
#include <gtest/gtest.h>

#include <string>

#include "machines/amsterdam/tests/session.h"
#include "toolkit/rules.h"

namespace brisel::amsterdam::test {
namespace {

TEST(AmsBuiltInImage, BootsAndPlaysAShortGame) {
    UciSession s(nullptr);
    s.send("isready");
    EXPECT_NE(s.wait_for("readyok"), "");
    EXPECT_TRUE(s.wait_journal("machine prete [PLAY]"));
    std::string moves;
    toolkit::RulesBoard board;
    toolkit::rules_init(&board);
    for (int ply = 0; ply < 4; ++ply) {
        s.send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
        s.send("go movetime 1000");
        std::string answer = s.wait_for("bestmove");
        ASSERT_EQ(answer.rfind("bestmove ", 0), 0u);
        std::string move = answer.substr(9);
        toolkit::RulesMove m;
        ASSERT_EQ(toolkit::rules_find_move(&board, move.c_str(), &m), 1) << move;
        toolkit::rules_make_move(&board, &m);
        moves += " " + move;
    }
    EXPECT_EQ(s.journal().find("COUP DE SECOURS"), std::string::npos);
    s.finish();
}

}  // namespace
}  // namespace brisel::amsterdam::test
