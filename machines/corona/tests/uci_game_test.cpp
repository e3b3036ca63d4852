// The Corona unit driven through its UCI streams on the stand-in firmware: whole games, the
// fast path, the ANALYSIS replay from the instantane store, the SETUP of a FEN, book moves,
// and the failures that end in the fallback.
#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "machines/common/testing/standin_games.h"
#include "machines/corona/game.h"
#include "machines/corona/play.h"
#include "machines/corona/tests/cor_session.h"

namespace brisel::corona::test {
namespace {

TEST(CoronaUci, AnswersUciAndIsReady) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Saitek Corona QZ UCI");
    EXPECT_EQ(
        s.wait_for("option"),
        "option name Vitesse type combo default maximum var maximum var x1 var x2 var x4 var x5 var x10 "
        "var x20 var x50");
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.finish();
    EXPECT_TRUE(
        contains(s.journal(), "demarrage 1 : Saitek Corona, niveau 9999 s par coup, instantane garde"))
        << s.journal();
}

TEST(CoronaUci, GameOnTheFastPathWithInfoLines) {
    // The Corona's stand-in moves its a-pawn.
    machines::testing::expect_fast_path_game(corona_session_unit(), kStandIn0,
                                             {"a2a3", "a3a4", " score cp ", " pv a"});
}

TEST(CoronaUci, AnalysisReplayWithCastlingAndEnPassantThenTheStoredGame) {
    UciSession s(kStandIn0);
    // White: e4 e5, Black's d5 taken en passant on d6, Nf3 Be2 O-O.
    s.send("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 a6a5 g1f3 h7h6 f1e2 g7g6 e1g1");
    s.send("go movetime 800");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a5a4");
    // Another continuation after the first six moves: the stored game gives slot 6.
    s.send("position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 a6a5 b1c3");
    s.send("go movetime 800");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a5a4");
    // Exactly a stored prefix: only the mode-exit key, the board check and PLAY.
    s.send("position startpos moves e2e4 a7a6");
    s.send("go movetime 800");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a2a3");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (11 coups) en ")) << j;
    EXPECT_TRUE(contains(j, "partie remise en place (7 coups) en ")) << j;
    EXPECT_TRUE(contains(j, "partie remise en place (2 coups) en ")) << j;
    EXPECT_FALSE(contains(j, "non pris")) << j;
    EXPECT_FALSE(contains(j, "remise en place ratee")) << j;
    EXPECT_EQ(cor_front().store.count, 3) << "slots 0 to 2 kept after the last placement";
}

TEST(CoronaUci, ABoardWrongAfterTheAnalysisModeFailsBothAttempts) {
    machines::testing::expect_spoilt_replay_fails(
        corona_session_unit(), kStandIn6, "sortie du mode ANALYSIS : echiquier de la machine different",
        "ANALYSIS");
}

TEST(CoronaUci, FenSetUpEndsInTheSideToMove) {
    struct Case {
        const char* fen;
        const char* best;
        bool en_passant_line;
    };
    const Case cases[] = {
        {"4k3/4p3/8/8/8/2n5/4P3/4K3 b - - 0 1", "bestmove c3e4", false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "bestmove e5e6", true},
        {"4k3/8/8/8/8/8/3PP3/1N2K3 w - - 0 1", "bestmove b1c3", false},
    };
    for (const Case& c : cases) {
        UciSession s(kStandIn0);
        s.send(std::string("position fen ") + c.fen);
        s.send("go movetime 600");
        EXPECT_EQ(s.wait_for("bestmove"), c.best) << c.fen;
        s.finish();
        const std::string j = s.journal();
        EXPECT_TRUE(contains(j, "partie remise en place (0 coups, depuis une FEN) en ")) << j;
        EXPECT_EQ(count_of(j, "info string la machine ne connait pas la prise en passant de la FEN"),
                  c.en_passant_line ? 1 : 0)
            << j;
    }
}

TEST(CoronaUci, BookMoveBeforeAnySearch) {
    UciSession s(kStandIn2);
    s.send("position startpos");
    s.send("go movetime 500");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a2a3");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "> info depth 0 score cp 0 time ")) << s.journal();
    EXPECT_TRUE(contains(s.journal(), "  livre : ")) << s.journal();
}

TEST(CoronaUci, FailuresEndInTheFallbackMove) {
    struct Case {
        const char* name;
        const uint8_t* firmware;
        const char* position;
        const char* journal_text;
        int times;  // in the journal, the main's retry included
        // The go: null for "go infinite" until "stop" (the waits after PLAY and the retry
        // have all the time they take); those that fail early get a long movetime and
        // answer at once, with time for the retry even on a loaded host.
        const char* go;
        const char* retry_text;
    };
    constexpr const char* kRetry = "pas de coup : nouvel essai, partie remise en place";
    const Case cases[] = {
        {"never searches", kStandIn1, "position startpos", "PLAY : la machine ne calcule pas", 2,
         "go movetime 10000", kRetry},
        {"refuses SETUP", kStandIn3, "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "mode SETUP refuse [", 4,
         "go movetime 10000", kRetry},
        {"ignores PLAY", kStandIn4, "position startpos", "pas de coup apres PLAY : PLAY encore", 6, nullptr,
         kRetry},
        // Given up when the answer is due, at the end of the movetime: no time for a retry.
        {"ends its search without a move", kStandIn5, "position startpos", "pas de coup apres PLAY", 1,
         "go movetime 2000", "pas de coup : plus le temps d'un nouvel essai"},
    };
    for (const Case& c : cases) {
        UciSession s(c.firmware);
        // Powered on first, so that the search begins well within the time for the move.
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
        s.send(c.position);
        if (c.go == nullptr) {
            s.send("go infinite");
            EXPECT_NE(s.wait_for("info depth"), "") << c.name;
            s.send("stop");
        } else {
            s.send(c.go);
        }
        const std::string best = s.wait_for("bestmove");
        s.finish();
        const std::string j = s.journal();
        EXPECT_EQ(best.rfind("bestmove ", 0), 0u) << c.name;
        EXPECT_NE(best, "bestmove 0000") << c.name;
        EXPECT_EQ(count_of(j, c.journal_text), c.times) << c.name << "\n" << j;
        EXPECT_TRUE(contains(j, c.retry_text)) << c.name;
        EXPECT_TRUE(contains(j, "COUP DE SECOURS ")) << c.name;
        EXPECT_EQ(cor_front().in_step, 0) << c.name;
    }
}

TEST(CoronaUci, StopForcesPlayAtOnce) {
    UciSession s(kStandIn0);
    s.send("position startpos");
    s.send("go infinite");
    EXPECT_NE(s.wait_for("info depth 3"), "");
    s.send("stop");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a2a3");
    s.finish();
    EXPECT_FALSE(contains(s.journal(), "PLAY encore")) << s.journal();
}

TEST(CoronaUci, SpeedFromTheComboAndFromTheEnvironment) {
    struct Case {
        std::vector<std::string> environment;
        const char* option;  // null: none sent
        double factor;
        const char* journal_text;
    };
    const Case cases[] = {
        {{}, "x20", 20.0, "Vitesse : x20"},
        {{}, "maximum", 0.0, "Vitesse : max"},
        {{"COR_VITESSE=x2"}, nullptr, 0.0, nullptr},
        {{"COR_VITESSE=4"}, nullptr, 4.0, nullptr},
    };
    for (const Case& c : cases) {
        UciSession s(kStandIn0, c.environment);
        if (c.option != nullptr) s.send(std::string("setoption name Vitesse value ") + c.option);
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
        s.finish();
        EXPECT_DOUBLE_EQ(cor_speed(), c.factor) << (c.option ? c.option : c.environment[0]);
        if (c.journal_text != nullptr) {
            EXPECT_TRUE(contains(s.journal(), c.journal_text)) << s.journal();
        }
    }
}

TEST(CoronaUci, PacedGameAtTwentyTimes) {
    UciSession s(kStandIn0);
    s.send("setoption name Vitesse value x20");
    s.send("position startpos moves e2e4");
    s.send("go movetime 400");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "  reflexion : ")) << s.journal();
}

}  // namespace
}  // namespace brisel::corona::test
