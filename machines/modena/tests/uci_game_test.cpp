// The Modena unit driven through its UCI streams on the stand-in firmware: whole games, the
// fast path, the MEM-mode replay from the instantane chain, the POS set-up of a FEN, the
// promotion read from RAM, book moves, the speed option, and the failures that end in the
// fallback.
#include <gtest/gtest.h>

#include <string>

#include "machines/common/testing/standin_games.h"
#include "machines/modena/game.h"
#include "machines/modena/tests/mod_session.h"

namespace brisel::modena::test {
namespace {

using machines::testing::contains;

// wait_for takes the start of a line and gives back the whole line, so names, option values and
// their order are compared to the letter.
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
    // Read once the session is finished; the start must be journalled as number 1, with its
    // instantane kept.
    EXPECT_TRUE(contains(s.journal(), "demarrage 1 : Mephisto Modena, niveau a8 (analyse), instantane garde"))
        << s.journal();
}

TEST(ModUci, GameOnTheFastPathWithInfoLines) {
    machines::testing::expect_fast_path_game(mod_session_unit(), kStandIn0);
}

TEST(ModUci, MemModeReplayWithCastlingAndEnPassantThenTheChain) {
    machines::testing::expect_replay_then_stored_game(mod_session_unit(), kStandIn0);
    // The helper has returned, and the count is read straight from the unit's front state in this
    // process: seven slots and one more make 8.
    EXPECT_EQ(mod_front().store.count, 8) << "slots 0 to 6 kept, one more for b1c3";
}

TEST(ModUci, FenSetUpThroughPosWithBlackToMove) {
    machines::testing::expect_fen_set_up_with_black_to_move(mod_session_unit(), kStandIn0);
}

TEST(ModUci, PromotionPieceReadFromTheMachinesBoard) {
    const std::string j = machines::testing::expect_promotion_to_bishop(mod_session_unit(), kStandIn0);
    // Two absences complete the helper's checks: the journal may hold neither of these lines, and
    // is printed if it does.
    EXPECT_FALSE(contains(j, "promotion de la machine")) << j;
    EXPECT_FALSE(contains(j, "pas de demande")) << j;
}

TEST(ModUci, BookReplyAnswersDepthZero) {
    machines::testing::expect_book_reply_at_depth_zero(mod_session_unit(), kStandIn2);
}

TEST(ModUci, NoMoveAfterEntEndsInTheFallbackAfterOneRetry) {
    const std::string j = machines::testing::expect_fallback_after_one_retry(mod_session_unit(), kStandIn1);
    EXPECT_TRUE(contains(j, "  afficheur attente : [    ] echiquier ")) << j;
}

TEST(ModUci, RefusedPosModePowerCyclesTwiceThenFallsBack) {
    const std::string j = machines::testing::expect_refused_set_up_falls_back(mod_session_unit(), kStandIn3);
    // The refusal must be journalled with PLAy in its brackets, so that a failure of another kind
    // does not pass for this one.
    EXPECT_TRUE(contains(j, "mode POS refuse [PLAy]")) << j;
}

TEST(ModUci, ABoardWrongAfterTheMemModeFailsBothAttempts) {
    machines::testing::expect_spoilt_replay_fails(
        mod_session_unit(), kStandIn5, "sortie du mode MEM : echiquier de la machine different", "MEM");
}

TEST(ModUci, SpeedOptionValuesAndTheEnvironment) {
    struct Case {
        const char* value;
        const char* journal;
    };
    // The left text is sent as the option's value, the right one must turn up in the journal. X10
    // keeps its capital, maximum and x0 both become max, 2.5 passes although the option's list
    // does not offer it, and 1000000 is brought down to the bound of 100000.
    const Case cases[] = {{"x4", "Vitesse : x4"},
                          {"X10", "Vitesse : X10"},
                          {"maximum", "Vitesse : max"},
                          {"max", "Vitesse : max"},
                          {"x0", "Vitesse : max"},
                          {"2.5", "Vitesse : 2.5"},
                          {"1000000", "Vitesse 1000000 hors bornes : ramenee a 100000.0000"}};
    UciSession s(kStandIn0, {"MOD_VITESSE=x2"});
    for (const Case& c : cases) s.send(std::string("setoption name Vitesse value ") + c.value);
    // readyok answers a command sent after the options, so they have been handled by the time the
    // journal is read.
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.finish();
    const std::string j = s.journal();
    for (const Case& c : cases) EXPECT_TRUE(contains(j, c.journal)) << c.value << "\n" << j;
}

TEST(ModUci, UnreadableFenAndIllegalMoves) {
    machines::testing::expect_unreadable_fen_and_illegal_moves(mod_session_unit(), kStandIn0);
}

}  // namespace
}  // namespace brisel::modena::test
