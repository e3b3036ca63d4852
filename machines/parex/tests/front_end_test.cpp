// The Par Excellence unit played through its UCI streams on the stand-in firmware: power-on
// and level 12, the fast route, the instantane and power-on routes under option C, the
// machine's castling, a FEN set-up with Black to move and the machine's promotion, the
// variants that never move, announce forever, never show the level or keep their book, and
// a build without the image.
#include <gtest/gtest.h>

#include <string>

#include "machines/parex/tests/pa_session.h"

namespace brisel::parex::test {
namespace {

bool has_line(UciSession& s, const std::string& begin, const std::string& part) {
    for (const std::string& line : s.received())
        if (line.rfind(begin, 0) == 0 && line.find(part) != std::string::npos) return true;
    return false;
}

TEST(ParexFrontEnd, GameOnTheFastRouteAndThroughTheInstantanes) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Fidelity Par Excellence QZ UCI");
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_TRUE(s.wait_journal("demarrage 1 : niveau 12 (analyse) regle, instantane garde"));
    // The held game and one move: the fast route, no synchronisation.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4"), "bestmove e7e5");
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3"), "bestmove g8f6");
    EXPECT_EQ(s.journal().find("partie remise en place"), std::string::npos) << s.journal();
    EXPECT_TRUE(has_line(s, "info depth ", " score cp "));
    EXPECT_TRUE(has_line(s, "info depth ", " pv e7e5"));
    // The same position again: the record holds the machine's move, so a synchronisation
    // (the power-on route, no instantanes yet), option C on and off, then MOVE.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3"), "bestmove g8f6");
    EXPECT_TRUE(s.wait_journal("partie remise en place (3 coups) en"));
    // One move more on the game held, then White castles: the fast route; the machine
    // castles too and asks for its rook's squares.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4"), "bestmove f8c5");
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1"), "bestmove e8g8");
    EXPECT_EQ(s.journal().find("demande attendue"), std::string::npos) << s.journal();
    // Another game sharing three moves with the instantanes: slot 3 restored, four moves
    // entered under option C.
    EXPECT_EQ(go_and_wait(s, "position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 d2d3"), "bestmove e8g8");
    EXPECT_TRUE(s.wait_journal("partie remise en place (7 coups) en"));
    // The start position without moves: the power-on route, no option C.
    EXPECT_EQ(go_and_wait(s, "position startpos"), "bestmove e2e4");
    EXPECT_TRUE(s.wait_journal("partie remise en place (0 coups) en"));
    s.finish();
}

TEST(ParexFrontEnd, FenWithBlackToMoveAndThePromotionQuery) {
    UciSession s(kStandIn0);
    s.send("isready");
    s.wait_for("readyok");
    EXPECT_EQ(go_and_wait(s, "position fen 7K/8/8/8/8/8/1p6/7k b - - 0 1"), "bestmove b2b1n");
    EXPECT_TRUE(s.wait_journal("partie remise en place (0 coups, depuis une FEN) en"));
    EXPECT_EQ(s.journal().find("position FEN ratee"), std::string::npos) << s.journal();
    EXPECT_EQ(s.journal().find("piece non trouvee"), std::string::npos) << s.journal();
    s.finish();
}

TEST(ParexFrontEnd, BookStillActiveIsJournalledAndTheGameGoesOn) {
    UciSession s(kStandIn4);
    s.send("isready");
    s.wait_for("readyok");
    EXPECT_EQ(go_and_wait(s, "position fen 7K/8/8/8/8/8/1p6/7k b - - 0 1"), "bestmove b2b1n");
    EXPECT_TRUE(s.wait_journal("position : livre encore actif (0901h = 00)"));
    s.finish();
}

TEST(ParexFrontEnd, LevelNeverShownMeansTheSafetyMove) {
    UciSession s(kStandIn3);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_TRUE(s.wait_journal("demarrage 1 : niveau 12 (analyse) INTROUVABLE"));
    // Not powered on: the one-ply safety rule (a2a3 keeps everything; the king term ties).
    const std::string answer = go_and_wait(s, "position startpos moves e2e4");
    EXPECT_EQ(answer.rfind("bestmove ", 0), 0u);
    EXPECT_TRUE(s.wait_journal("demarrage 2 : niveau 12 (analyse) INTROUVABLE"));
    EXPECT_TRUE(s.wait_journal("COUP DE SECOURS"));
    s.finish();
}

TEST(ParexFrontEnd, SlowNeverMovingMachineGivesUpAfterTheBound) {
    struct Case {
        const uint8_t* image;
        const char* journal;
    };
    const Case cases[] = {{kStandIn1, "pas de coup apres MOVE"}, {kStandIn2, "annonce (CLEAR)"}};
    for (const Case& c : cases) {
        UciSession s(c.image);
        s.send("isready");
        s.wait_for("readyok");
        const std::string answer = go_and_wait(s, "position startpos moves e2e4", "go movetime 500");
        EXPECT_EQ(answer.rfind("bestmove ", 0), 0u);
        EXPECT_TRUE(s.wait_journal(c.journal)) << s.journal();
        EXPECT_TRUE(s.wait_journal("pas de coup apres MOVE")) << s.journal();
        EXPECT_TRUE(s.wait_journal("COUP DE SECOURS")) << s.journal();
        s.finish();
    }
}

TEST(ParexFrontEnd, WithoutImageTheSafetyMoveAnswers) {
    if (parex_firmware_slot().present()) GTEST_SKIP() << "the real image is built in";
    UciSession s(nullptr);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    const std::string answer = go_and_wait(s, "position startpos", "go movetime 100");
    EXPECT_EQ(answer.rfind("bestmove ", 0), 0u);
    EXPECT_TRUE(has_line(s, "info string image du micrologiciel absente", "par_ex.bin")) << s.journal();
    s.finish();
}

}  // namespace
}  // namespace brisel::parex::test
