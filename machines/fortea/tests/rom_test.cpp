// The real Forte A image, built in: it boots to "niveau infini" and plays a short game.
// Built only when the image is (label rom).
#include <gtest/gtest.h>

#include <string>

#include "machines/fortea/tests/fa_session.h"

namespace brisel::fortea::test {
namespace {

TEST(FaRom, BootsAndPlaysAShortGame) {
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
        moves += " " + answer.substr(9);
    }
    s.finish();
    const std::string j = s.journal();
    EXPECT_NE(j.find("demarrage 1 : Constellation Forte A, niveau infini, instantane garde"),
              std::string::npos)
        << j;
    EXPECT_EQ(j.find("COUP DE SECOURS"), std::string::npos) << j;
}

}  // namespace
}  // namespace brisel::fortea::test
