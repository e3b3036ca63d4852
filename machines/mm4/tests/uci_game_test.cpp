// The MM IV unit driven through its UCI streams on the stand-in firmware: whole games, the
// fast path, the edit-mode replay from the instantane store, the POS set-up of a FEN, the
// promotion read from the display, book moves, and the failures that end in the fallback.
#include <gtest/gtest.h>

#include <string>

#include "machines/common/testing/standin_games.h"
#include "machines/mm4/game.h"
#include "machines/mm4/tests/mm4_session.h"

namespace brisel::mm4::test {
namespace {

using machines::testing::contains;
using machines::testing::count_of;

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
    machines::testing::expect_fast_path_game(mm4_session_unit(), kStandIn0);
}

TEST(Mm4Uci, EditModeReplayWithCastlingAndEnPassantThenTheStoredGame) {
    const std::string j = machines::testing::expect_replay_then_stored_game(mm4_session_unit(), kStandIn0);
    EXPECT_FALSE(contains(j, "sans diode")) << j;
    EXPECT_EQ(mm4_front().store.count, 8) << "slots 0 to 6 kept, one more for b1c3";
}

TEST(Mm4Uci, FenSetUpThroughPosWithBlackToMove) {
    machines::testing::expect_fen_set_up_with_black_to_move(mm4_session_unit(), kStandIn0);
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
    machines::testing::expect_promotion_to_bishop(mm4_session_unit(), kStandIn0);
}

TEST(Mm4Uci, BookReplyAnswersDepthZero) {
    machines::testing::expect_book_reply_at_depth_zero(mm4_session_unit(), kStandIn2);
}

TEST(Mm4Uci, NoMoveAfterEntEndsInTheFallbackAfterOneRetry) {
    const std::string j = machines::testing::expect_fallback_after_one_retry(mm4_session_unit(), kStandIn1);
    EXPECT_TRUE(contains(j, "COUP DE SECOURS b1c3")) << j;
}

TEST(Mm4Uci, RefusedPosModePowerCyclesTwiceThenFallsBack) {
    const std::string j = machines::testing::expect_refused_set_up_falls_back(mm4_session_unit(), kStandIn3);
    EXPECT_TRUE(contains(j, "mode POS refuse [")) << j;
}

// A replay the machine spoils, while a move is entered or when the edit mode is left: each
// attempt fails with its journal line and the status dump, the machine is power-cycled
// between the two attempts, and after both the game is said not to be in place.
TEST(Mm4Uci, ASpoiltReplayFailsBothAttempts) {
    struct Case {
        const uint8_t* firmware;
        const char* journal;
        const char* dump;
    };
    const Case cases[] = {
        {kStandIn5, "saisie ratee au coup 2 (e7e5)", "coup non pris"},
        {kStandIn6, "sortie du mode edition : echiquier de la machine different", "edition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.journal);
        machines::testing::expect_spoilt_replay_fails(mm4_session_unit(), c.firmware, c.journal, c.dump);
    }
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
    machines::testing::expect_unreadable_fen_and_illegal_moves(mm4_session_unit(), kStandIn0);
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
