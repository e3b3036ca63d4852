// The Modena's set-up roads through its UCI streams on the stand-in: the instantane chain
// (a shared prefix of 10 moves, all received moves in the chain), another FEN that leaves
// the chain aside, the e.p. square of a FEN, the speed from MOD_VITESSE, a paced game, and
// the machine without its image.
#include <gtest/gtest.h>

#include <string>

#include "machines/modena/firmware.h"
#include "machines/modena/game.h"
#include "machines/modena/play.h"
#include "machines/modena/tests/mod_session.h"

namespace brisel::modena::test {
namespace {

using machines::testing::contains;

const std::string kTenMoves = " g1f3 g8f6 b1c3 b8c6 f3g1 f6g8 c3b1 c6b8 g1f3 g8f6";

TEST(ModSetUp, ChainRestoresTheSlotAfterTheSharedMoves) {
    UciSession s(kStandIn0);
    s.send("position startpos moves" + kTenMoves + " b1c3 b8c6");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a2a3");
    EXPECT_TRUE(s.wait_journal("partie remise en place (12 coups) en "));
    EXPECT_EQ(mod_front().store.count, 13);
    // The same ten moves, then two others: slot 10 restored, two moves entered.
    s.send("position startpos moves" + kTenMoves + " e2e4 e7e5");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    EXPECT_EQ(mod_front().store.count, 13);
    // All received moves in the chain: the slot of the last one, then only out of MEM mode.
    s.send("position startpos moves" + kTenMoves);
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    EXPECT_EQ(mod_front().store.count, 11);
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (10 coups) en ")) << j;
    EXPECT_FALSE(contains(j, "non pris")) << j;
    EXPECT_FALSE(contains(j, "ratee")) << j;
}

TEST(ModSetUp, AnotherFenLeavesTheChainAside) {
    UciSession s(kStandIn0);
    s.send("position startpos moves e2e4 e7e5");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    const std::string fen = "4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1";
    s.send("position fen " + fen + " moves e2e3 e7e6");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove e3e4");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "partie remise en place (2 coups, depuis une FEN) en ")) << s.journal();
    EXPECT_EQ(std::string(mod_front().store.fen()).rfind("4k3/4p3/8/8/8/8/4P3/4K3 w", 0), 0u)
        << mod_front().store.fen();
    EXPECT_EQ(mod_front().store.count, 3);
}

TEST(ModSetUp, EnPassantSquareOfAFenIsNotEnteredAndSaidSo) {
    UciSession s(kStandIn0);
    s.send("position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("info string"),
              "info string la machine ne connait pas la prise en passant de la FEN");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove e5e6");
}

TEST(ModSetUp, SpeedFromTheEnvironmentIsAPlainNumber) {
    struct Case {
        const char* value;
        double factor;
    };
    for (const Case c : {Case{"x2", 0.0}, Case{"3", 3.0}, Case{"0", 0.0}}) {
        UciSession s(kStandIn0, {std::string("MOD_VITESSE=") + c.value});
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
        s.finish();
        EXPECT_EQ(mod_speed(), c.factor) << c.value;
    }
}

TEST(ModSetUp, PacedGameAtAFactorOfTwenty) {
    UciSession s(kStandIn0);
    s.send("setoption name Vitesse value x20");
    s.send("position startpos moves e2e4");
    s.send("go movetime 600");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "Vitesse : x20")) << s.journal();
    EXPECT_TRUE(contains(s.journal(), "  reflexion : ")) << s.journal();
}

TEST(ModSetUp, WithoutItsImageTheUnitAnswersWithTheFallback) {
    if (brisel::firmware::modena().present()) GTEST_SKIP() << "the real image is built in";
    UciSession s(nullptr);
    s.send("position startpos");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string image"),
              "info string image du micrologiciel absente (modena.bin attendu : Mephisto Modena)");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
}

}  // namespace
}  // namespace brisel::modena::test
