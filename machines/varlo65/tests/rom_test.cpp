// The real Varlo65 C image, built in: it boots and plays a short game, both sides. Built
// only when the image is (label rom).
#include <gtest/gtest.h>

#include <string>

#include "machines/varlo65/tests/varlo_session.h"

namespace brisel::varlo65::test {
namespace {

TEST(VarloRom, BootsAndPlaysAShortGame) {
    UciSession s(nullptr);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    // The machine plays both sides: each position is the game so far.
    std::string moves;
    for (int ply = 0; ply < 4; ++ply) {
        std::string line = "position startpos";
        if (!moves.empty()) line += " moves" + moves;
        s.send(line);
        s.send("go movetime 2000");
        const std::string answer = s.wait_for("bestmove");
        ASSERT_EQ(answer.rfind("bestmove ", 0), 0u) << answer;
        ASSERT_NE(answer, "bestmove 0000");
        moves.append(" ").append(answer, 9);
    }
    s.finish();
    const std::string j = s.journal();
    EXPECT_NE(j.find("demarrage : ROM Varlo65 v20, niveau 9 (analyse), prete"), std::string::npos) << j;
    EXPECT_EQ(j.find("COUP DE SECOURS"), std::string::npos) << j;
}

}  // namespace
}  // namespace brisel::varlo65::test
