// The MM IV unit driven through its UCI streams on the stand-in firmware: whole games, the
// fast path, the edit-mode replay from the instantane store, the POS set-up of a FEN, the
// promotion read from the display, book moves, and the failures that end in the fallback.
#include <gtest/gtest.h>

#include <string>

#include "machines/mm4/game.h"
#include "machines/mm4/tests/mm4_session.h"

namespace brisel::mm4::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Mm4Uci, AnswersUciAndIsReady) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Mephisto MM IV QZ UCI");
    EXPECT_EQ(s.wait_for("option"), "option name Vitesse type spin default 0 min 0 max 100000");
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "demarrage 1 : MM IV v7.10, niveau 9 (analyse), instantane garde"))
        << s.journal();
}

TEST(Mm4Uci, GameOnTheFastPathWithInfoLines) {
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

TEST(Mm4Uci, EditModeReplayWithCastlingAndEnPassantThenTheStoredGame) {
    UciSession s(kStandIn0);
    // White: e4 e5 Nf3 Be2 O-O, with Black's d5 taken en passant on d6.
    s.send("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 a6a5 g1f3 h7h6 f1e2 g7g6 e1g1");
    s.send("go movetime 1000");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a5a4");
    // Another continuation after the first six moves: the stored game gives slot 6.
    s.send("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 a6a5 b1c3");
    s.send("go movetime 1000");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a5a4");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (11 coups) en ")) << j;
    EXPECT_TRUE(contains(j, "partie remise en place (7 coups) en ")) << j;
    EXPECT_FALSE(contains(j, "non pris")) << j;
    EXPECT_FALSE(contains(j, "sans diode")) << j;
    EXPECT_EQ(mm4_front().store.count, 8) << "slots 0 to 6 kept, one more for b1c3";
}

TEST(Mm4Uci, FenSetUpThroughPosWithBlackToMove) {
    UciSession s(kStandIn0);
    s.send("position fen 4k3/4p3/8/8/8/2n5/4P3/4K3 b - - 0 1");
    s.send("go movetime 1000");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove c3d5");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "partie remise en place (0 coups, depuis une FEN) en ")) << s.journal();
}

TEST(Mm4Uci, EnPassantSquareOfAFenIsNotEnteredAndSaidSo) {
    UciSession s(kStandIn0);
    s.send("position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    s.send("go movetime 500");
    EXPECT_EQ(s.wait_for("info string"),
              "info string la machine ne connait pas la prise en passant de la FEN");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove e5e6");
}

TEST(Mm4Uci, PromotionPieceReadFromThePromotionDisplay) {
    UciSession s(kStandIn0);
    s.send("position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    s.send("go movetime 800");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove e7e8b");
}

TEST(Mm4Uci, BookReplyAnswersDepthZero) {
    UciSession s(kStandIn2);
    s.send("position startpos moves e2e4");
    s.send("go movetime 1000");
    const std::string info = s.wait_for("info");
    EXPECT_EQ(info.rfind("info depth 0 score cp 0 time ", 0), 0u) << info;
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "  livre : ")) << s.journal();
}

TEST(Mm4Uci, NoMoveAfterEntEndsInTheFallbackAfterOneRetry) {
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
    EXPECT_TRUE(contains(j, "COUP DE SECOURS b1c3")) << j;
}

TEST(Mm4Uci, RefusedPosModePowerCyclesTwiceThenFallsBack) {
    UciSession s(kStandIn3);
    s.send("position fen 4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("info string echiquier"),
              "info string echiquier de la machine different de la partie");
    EXPECT_EQ(s.wait_for("bestmove").rfind("bestmove e1", 0), 0u);
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "mode POS refuse [")) << j;
    EXPECT_TRUE(contains(j, "remise en place ratee, essai 2 : machine rallumee")) << j;
}

TEST(Mm4Uci, SpeedOutsideItsRangeIsClampedWithAJournalLine) {
    UciSession s(kStandIn0);
    s.send("setoption name Vitesse value 1000000");
    s.send("setoption name Vitesse value 2.5");
    s.send("setoption name Vitesse value maximum");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "vitesse 1000000 hors bornes : ramenee a ")) << j;
    EXPECT_TRUE(contains(j, "vitesse : 2.5")) << j;
    EXPECT_TRUE(contains(j, "vitesse : maximum")) << j;
}

TEST(Mm4Uci, UnreadableFenAndIllegalMoves) {
    UciSession s(kStandIn0);
    s.send("position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string"), "info string position FEN illisible");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.send("position startpos moves e2e5");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
}

TEST(Mm4Uci, RomPathLongerThanItsFieldIsRefusedNotCut) {
    UciSession s(kStandIn0, {"MM4_ROM=" + std::string(1200, 'r')});
    s.send("isready");
    EXPECT_EQ(s.wait_for("info string ROM illisible"), "info string ROM illisible : (chemin trop long)");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.send("position startpos");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "MM4_ROM refusee : 1200 caracteres")) << s.journal();
}

}  // namespace
}  // namespace brisel::mm4::test
