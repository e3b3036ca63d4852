// The real Corona image, built in: it boots to the level 9999 s per move and plays a short
// game, translated. Built only when the image is (label rom). It also prints the
// translation's summary beside the counts the built-in translation is known for.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "machines/corona/tests/cor_session.h"

namespace brisel::corona::test {
namespace {

TEST(CoronaRom, BootsAndPlaysAShortGame) {
#ifdef COR_TRANSLATION_SUMMARY
    std::ifstream summary(COR_TRANSLATION_SUMMARY);
    std::stringstream text;
    text << summary.rdbuf();
    std::printf(
        "translation summary (known: bank 0 12,742 PCs and 3,628 heads, bank 1 1,611 PCs and 543 "
        "heads):\n%s\n",
        text.str().c_str());
#endif
    UciSession s(nullptr);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    std::string moves;
    for (int ply = 0; ply < 4; ++ply) {
        s.send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
        s.send("go movetime 3000");
        const std::string answer = s.wait_for("bestmove");
        ASSERT_EQ(answer.rfind("bestmove ", 0), 0u) << answer;
        ASSERT_NE(answer, "bestmove 0000");
        moves.append(" ").append(answer, 9);
    }
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "demarrage 1 : Saitek Corona, niveau 9999 s par coup, instantane garde")) << j;
    EXPECT_FALSE(contains(j, "COUP DE SECOURS")) << j;
}

}  // namespace
}  // namespace brisel::corona::test
