// The Modena unit driven through its UCI streams on the stand-in firmware: whole games, the
// fast path, the MEM-mode replay from the instantane chain, the POS set-up of a FEN, the
// promotion read from RAM, book moves, the speed option, and the failures that end in the
// fallback.
#include <gtest/gtest.h>

#include <string>

#include "machines/modena/game.h"
#include "machines/modena/tests/mod_session.h"

namespace brisel::modena::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ModUci, AnswersUciAndIsReady) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Mephisto Modena QZ UCI");
    EXPECT_EQ(s.wait_for("id author"),
              "id author auteur du programme de la machine / Hegener + Glaser (1992)");
    EXPECT_EQ(
        s.wait_for("option"),
        "option name Vitesse type combo default maximum var maximum var x1 var x2 var x4 var x5 var x10 "
        "var x20 var x50");
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "demarrage 1 : Mephisto Modena, niveau a8 (analyse), instantane garde"))
        << s.journal();
}

TEST(ModUci, GameOnTheFastPathWithInfoLines) {
    UciSession s(kStandIn0);
    s.send("position startpos");
    s.send("go movetime 1500");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.send("position startpos moves b1c3 e7e5");
    s.send("go movetime 1500");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove g1h3");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (0 coups) en ")) << j;
    EXPECT_EQ(count_of(j, "partie remise en place"), 1) << "the second go took the fast path\n" << j;
    EXPECT_TRUE(contains(j, "  reflexion : ")) << j;
    bool pv_line = false;
    for (const std::string& line : s.received())
        if (line.rfind("info depth ", 0) == 0 && contains(line, " score cp 150 time ") &&
            contains(line, " pv "))
            pv_line = true;
    EXPECT_TRUE(pv_line);
}

TEST(ModUci, MemModeReplayWithCastlingAndEnPassantThenTheChain) {
    UciSession s(kStandIn0);
    // White: e4 e5 Nf3 Be2 O-O, with Black's d5 taken en passant on d6.
    s.send("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 a6a5 g1f3 h7h6 f1e2 g7g6 e1g1");
    s.send("go movetime 1000");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a5a4");
    // Another continuation after the first six moves: the chain gives slot 6.
    s.send("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 a6a5 b1c3");
    s.send("go movetime 1000");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a5a4");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (11 coups) en ")) << j;
    EXPECT_TRUE(contains(j, "partie remise en place (7 coups) en ")) << j;
    EXPECT_FALSE(contains(j, "non pris")) << j;
    EXPECT_EQ(mod_front().store.count, 8) << "slots 0 to 6 kept, one more for b1c3";
}

TEST(ModUci, FenSetUpThroughPosWithBlackToMove) {
    UciSession s(kStandIn0);
    s.send("position fen 4k3/4p3/8/8/8/2n5/4P3/4K3 b - - 0 1");
    s.send("go movetime 1000");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove c3d5");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "partie remise en place (0 coups, depuis une FEN) en ")) << s.journal();
}

TEST(ModUci, PromotionPieceReadFromTheMachinesBoard) {
    UciSession s(kStandIn0);
    s.send("position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    s.send("go movetime 800");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove e7e8b");
    s.finish();
    EXPECT_FALSE(contains(s.journal(), "promotion de la machine")) << s.journal();
    EXPECT_FALSE(contains(s.journal(), "pas de demande")) << s.journal();
}

TEST(ModUci, BookReplyAnswersDepthZero) {
    UciSession s(kStandIn2);
    s.send("position startpos moves e2e4");
    s.send("go movetime 1000");
    const std::string info = s.wait_for("info");
    EXPECT_EQ(info.rfind("info depth 0 score cp 0 time ", 0), 0u) << info;
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "  livre : ")) << s.journal();
}

TEST(ModUci, NoMoveAfterEntEndsInTheFallbackAfterOneRetry) {
    UciSession s(kStandIn1);
    s.send("position startpos");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("info string coup de secours"),
              "info string coup de secours (premier coup legal) : la machine n'a pas repondu");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.finish();
    const std::string j = s.journal();
    EXPECT_EQ(count_of(j, "pas de coup apres ENT"), 2) << j;
    EXPECT_TRUE(contains(j, "pas de coup : nouvel essai, partie remise en place")) << j;
    EXPECT_TRUE(contains(j, "  afficheur attente : [    ] echiquier ")) << j;
}

TEST(ModUci, RefusedPosModePowerCyclesTwiceThenFallsBack) {
    UciSession s(kStandIn3);
    s.send("position fen 4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("info string echiquier"),
              "info string echiquier de la machine different de la partie");
    EXPECT_EQ(s.wait_for("bestmove").rfind("bestmove e1", 0), 0u);
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "mode POS refuse [PLAy]")) << j;
    EXPECT_TRUE(contains(j, "remise en place ratee, essai 2 : machine rallumee")) << j;
}

TEST(ModUci, SpeedOptionValuesAndTheEnvironment) {
    struct Case {
        const char* value;
        const char* journal;
    };
    const Case cases[] = {{"x4", "Vitesse : x4"},
                          {"X10", "Vitesse : X10"},
                          {"maximum", "Vitesse : max"},
                          {"max", "Vitesse : max"},
                          {"x0", "Vitesse : max"},
                          {"2.5", "Vitesse : 2.5"},
                          {"1000000", "Vitesse 1000000 hors bornes : ramenee a 1000.0000"}};
    UciSession s(kStandIn0, {"MOD_VITESSE=x2"});
    for (const Case& c : cases) s.send(std::string("setoption name Vitesse value ") + c.value);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.finish();
    const std::string j = s.journal();
    for (const Case& c : cases) EXPECT_TRUE(contains(j, c.journal)) << c.value << "\n" << j;
}

TEST(ModUci, UnreadableFenAndIllegalMoves) {
    UciSession s(kStandIn0);
    s.send("position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string"), "info string position FEN illisible");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.send("position startpos moves e2e5");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
}

}  // namespace
}  // namespace brisel::modena::test
