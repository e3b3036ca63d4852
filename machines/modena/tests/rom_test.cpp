// The real Modena image, built in: it boots to level a8 and plays a short game; the
// translation's own figures are printed beside those the image is known for (never
// asserted). Built only when the image is (label rom).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "machines/modena/run_loop.h"
#include "machines/modena/tests/mod_session.h"

namespace brisel::modena::test {
namespace {

TEST(ModRom, BootsAndPlaysAShortGame) {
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
    EXPECT_NE(j.find("demarrage 1 : Mephisto Modena, niveau a8 (analyse), instantane garde"),
              std::string::npos)
        << j;
    EXPECT_EQ(j.find("COUP DE SECOURS"), std::string::npos) << j;
#ifdef MODENA_TRANSLATION_SUMMARY
    std::ifstream in(MODENA_TRANSLATION_SUMMARY);
    const std::string summary((std::istreambuf_iterator<char>(in)), {});
    std::printf("translated PCs in the table: %u (the image's: 6548)\n", mod_translated_entries());
    std::printf("the image's: 1911 block heads, 4637 step handlers, 21 hand-back points\n%s",
                summary.c_str());
#endif
}

}  // namespace
}  // namespace brisel::modena::test
