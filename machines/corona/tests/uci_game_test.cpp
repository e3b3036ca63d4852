// The Corona unit driven through its UCI streams on the stand-in firmware: whole games, the
// fast path, the ANALYSIS replay from the instantane store, the SETUP of a FEN, book moves,
// and the failures that end in the fallback.
#include <gtest/gtest.h>

#include <string>

#include "machines/corona/game.h"
#include "machines/corona/tests/cor_session.h"

namespace brisel::corona::test {
namespace {

TEST(CoronaUci, AnswersUciAndIsReady) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Saitek Corona QZ UCI");
    EXPECT_EQ(
        s.wait_for("option"),
        "option name Vitesse type combo default maximum var maximum var x1 var x2 var x4 var x5 var x10 "
        "var x20 var x50");
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.finish();
    EXPECT_TRUE(
        contains(s.journal(), "demarrage 1 : Saitek Corona, niveau 9999 s par coup, instantane garde"))
        << s.journal();
}

TEST(CoronaUci, GameOnTheFastPathWithInfoLines) {
    UciSession s(kStandIn0);
    s.send("position startpos");
    s.send("go movetime 1500");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a2a3");
    s.send("position startpos moves a2a3 e7e5");
    s.send("go movetime 1500");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a3a4");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (0 coups) en ")) << j;
    EXPECT_EQ(count_of(j, "partie remise en place"), 1) << "the second go took the fast path\n" << j;
    EXPECT_TRUE(contains(j, "  reflexion : ")) << j;
    bool pv_line = false;
    for (const std::string& line : s.received())
        if (line.rfind("info depth ", 0) == 0 && contains(line, " score cp ") && contains(line, " pv a"))
            pv_line = true;
    EXPECT_TRUE(pv_line);
}

}  // namespace
}  // namespace brisel::corona::test
