// The Forte A unit played through its UCI streams on the stand-in firmware: power-on, the
// fast path, the power-on road with referee mode and the instantane store, FEN set-ups, the
// book answer, the forced move and its give-up, and the reboot retry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machines/fortea/tests/fa_session.h"

namespace brisel::fortea::test {
namespace {

std::string go_and_wait(UciSession& s, const std::string& position,
                        const std::string& go = "go movetime 1500") {
    s.send(position);
    s.send(go);
    return s.wait_for("bestmove");
}

TEST(FaFrontEnd, GameOnTheFastPathAndFromTheStore) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Novag Constellation Forte A QZ UCI");
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_TRUE(s.wait_journal("demarrage 1 : Constellation Forte A, niveau infini, instantane garde"));
    // After power-on the machine holds the empty game: one move takes the fast path.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4"), "bestmove b8c6");
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 b8c6 d2d4"), "bestmove g8h6");
    EXPECT_EQ(s.journal().find("partie remise en place"), std::string::npos) << s.journal();
    // Another game: the power-on road in referee mode, the store started.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5"), "bestmove a2a3");
    EXPECT_TRUE(s.wait_journal("partie remise en place (2 coups) en"));
    // Not the machine's move: the store's slot after e2e4 e7e5, one move entered.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3"), "bestmove b8c6");
    EXPECT_TRUE(s.wait_journal("partie remise en place (3 coups) en"));
    // Depth, score and PV lines came from the firmware's RAM.
    bool depth_line = false;
    for (const std::string& line : s.received())
        if (line.rfind("info depth ", 0) == 0 && line.find(" score cp ") != std::string::npos &&
            line.find(" pv ") != std::string::npos)
            depth_line = true;
    EXPECT_TRUE(depth_line);
    s.finish();
}

TEST(FaFrontEnd, FenSetUps) {
    struct Case {
        const char* fen;
        const char* answer;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "bestmove e2e3"},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", "bestmove e7e6"},  // key 4, "chn color", key 12
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "bestmove b8c6"},
    };
    UciSession s(kStandIn0);
    s.send("isready");
    s.wait_for("readyok");
    for (const Case& c : cases)
        EXPECT_EQ(go_and_wait(s, std::string("position fen ") + c.fen), c.answer) << c.fen;
    EXPECT_TRUE(s.wait_journal("partie remise en place (0 coups, depuis une FEN)"));
    s.finish();
}

TEST(FaFrontEnd, BookMoveReportsDepthZero) {
    UciSession s(kStandIn1);
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4"), "bestmove b8c6");
    bool book = false;
    for (const std::string& line : s.received())
        if (line.rfind("info depth 0 score cp 0 time ", 0) == 0) book = true;
    EXPECT_TRUE(book);
    EXPECT_TRUE(s.wait_journal("  livre : "));
    s.finish();
}

TEST(FaFrontEnd, SilentMachineGetsGoThreeTimesThenTheFallback) {
    UciSession s(kStandIn2);
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4", "go movetime 300"), "bestmove a7a6");
    const std::string j = s.journal();
    EXPECT_NE(j.find("Go sans coup (1) : nouvel appui"), std::string::npos) << j;
    EXPECT_NE(j.find("Go sans coup (2) : nouvel appui"), std::string::npos) << j;
    EXPECT_NE(j.find("pas de coup apres Go"), std::string::npos) << j;
    EXPECT_NE(j.find("machine rallumee : position seule"), std::string::npos) << j;
    EXPECT_NE(j.find("COUP DE SECOURS a7a6"), std::string::npos) << j;
    s.finish();
}

TEST(FaFrontEnd, LitSquareWithoutAMoveIsGivenUp) {
    UciSession s(kStandIn3);
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4", "go movetime 300"), "bestmove a7a6");
    const std::string j = s.journal();
    EXPECT_NE(j.find("pas de coup apres Go"), std::string::npos) << j;
    EXPECT_NE(j.find("COUP DE SECOURS a7a6"), std::string::npos) << j;
    s.finish();
}

TEST(FaFrontEnd, RefusedMovesEndInTheRebootRetry) {
    UciSession s(kStandIn4);
    const std::string answer = go_and_wait(s, "position startpos moves e2e4", "go movetime 500");
    EXPECT_EQ(answer, "bestmove b8c6");
    const std::string j = s.journal();
    EXPECT_NE(j.find("coup adverse non pris : partie remise en place"), std::string::npos) << j;
    EXPECT_NE(j.find("remise en place ratee, essai 2 : machine rallumee"), std::string::npos) << j;
    EXPECT_NE(j.find("partie non remise en place"), std::string::npos) << j;
    EXPECT_NE(j.find("demarrage 4 : Constellation Forte A"), std::string::npos) << j;
    EXPECT_NE(j.find("machine rallumee : position seule"), std::string::npos) << j;
    s.finish();
}

TEST(FaFrontEnd, NoImageGivesTheFirstLegalMove) {
    UciSession s(nullptr);
    EXPECT_EQ(go_and_wait(s, "position startpos"), "bestmove b1c3");
    EXPECT_TRUE(s.wait_journal("COUP DE SECOURS b1c3"));
    s.finish();
}

TEST(FaFrontEnd, RomFileWithoutABuiltInImageDiffers) {
    const std::string path = testing::TempDir() + "fa_rom_file.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kStandIn0, 1, 65536, f);
    std::fclose(f);
    UciSession s(kStandIn0, {"FA_ROM=" + path});
    s.send("isready");
    EXPECT_EQ(
        s.wait_for("info string ROM differente"),
        "info string ROM differente de celle qui a ete traduite (cfortea.bin attendu : a_903_l + a_903_h)");
    EXPECT_EQ(go_and_wait(s, "position startpos"), "bestmove b1c3");
    s.finish();
    std::remove(path.c_str());
}

}  // namespace
}  // namespace brisel::fortea::test
