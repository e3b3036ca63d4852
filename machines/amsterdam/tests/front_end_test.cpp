// The Amsterdam engine through its UCI streams on the stand-in firmware: identification,
// speed, a game continued move by move, info lines read from the LCD, a FEN set up by POS,
// the three attempts and the safety move, one game played translated and interpreted alike,
// and the faults mended (a move shown on the board
// that the LCD never confirms, an ignored opponent move, a refused piece, the pacing rule,
// the unit's own random generator, an overlong coverage file name).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machines/amsterdam/firmware.h"
#include "machines/amsterdam/pace.h"
#include "machines/amsterdam/play.h"
#include "machines/amsterdam/power_on.h"
#include "ams_standin_translation.h"
#include "machines/amsterdam/dispatch.h"
#include "machines/amsterdam/tests/session.h"
#include "machines/amsterdam/unit.h"

namespace brisel::amsterdam::test {

namespace {

using machines::testing::contains;

TEST(AmsFrontEnd, PlaysAGameReadsItsSearchAndSetsUpAFen) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Mephisto Amsterdam QZ UCI");
    EXPECT_NE(s.wait_for("uciok"), "");
    s.send("setoption name Vitesse value x10");
    s.send("isready");
    EXPECT_NE(s.wait_for("readyok"), "");
    EXPECT_TRUE(s.wait_journal("Vitesse : x10 (10.00 s de machine par seconde)"));
    EXPECT_TRUE(s.wait_journal("machine prete [PLAY], niveau 3"));
    s.send("setoption name Vitesse value max");

    s.send("position startpos");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    // The machine's game goes on: the opponent's move is entered, the search starts by itself.
    s.send("position startpos moves b1c3 e7e5");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove g1h3");
    bool pv_seen = false;
    for (const std::string& line : s.received())
        pv_seen = pv_seen || (contains(line, "info depth") && contains(line, " score cp 12 ") &&
                              contains(line, " pv g1h3"));
    EXPECT_TRUE(pv_seen);
    EXPECT_TRUE(contains(s.journal(), "reflexion : "));
    EXPECT_FALSE(contains(s.journal(), "COUP DE SECOURS"));

    // A position the machine does not hold goes through the cache or a restart and a replay.
    s.send("ucinewgame");
    s.send("position startpos moves e2e4 e7e5 g1f3");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");

    // A FEN is set up in the mode POS; the machine plays Black here.
    s.send("position fen 4k3/8/8/8/8/8/4P3/1n2K3 b - - 0 1");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    EXPECT_FALSE(contains(s.journal(), "position refusee"));
    s.finish();
}

TEST(AmsFrontEnd, NoMoveFallsBackToTheSafetyMoveAfterThreeAttempts) {
    UciSession s(kStandIn1);  // never moves
    s.send("position startpos");
    s.send("go movetime 100");
    EXPECT_EQ(
        s.wait_for("info string coup de secours"),
        "info string coup de secours : la machine ne donne pas de coup (partie qu'elle declare terminee, ou "
        "panne ; voir le journal)");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    for (const char* line :
         {"pas de coup 20 s apres ENT ; afficheur [", "panne : echiquier de la machine",
          "second essai : machine rallumee, partie remise en place",
          "troisieme essai : machine rallumee, position finale posee", "COUP DE SECOURS b1c3"})
        EXPECT_TRUE(s.wait_journal(line, 30)) << line << "\n" << s.journal();
    s.finish();
}

// The firmware's board shows its move but the LCD shows "----": after 20 s of machine time
// the search loop runs the waits after ENT again, and gives up ("panne") instead of
// running for ever.
TEST(AmsFrontEnd, ABoardMoveTheLcdNeverConfirmsEndsInPanne) {
    UciSession s(kStandIn4);
    s.send("position startpos");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove", 240), "bestmove b1c3");
    EXPECT_TRUE(
        contains(s.journal(), "echiquier de la machine sans coup confirme depuis 20 s ; afficheur [----]"));
    EXPECT_TRUE(contains(s.journal(), "pas de coup apres ENT ; afficheur [----]"));
    EXPECT_TRUE(contains(s.journal(), "COUP DE SECOURS b1c3"));
    s.finish();
}

// A replayed move that the machine does not take fails the restart and the second attempt
// (each boots afresh); the third sets the final position up instead.
TEST(AmsFrontEnd, AReplayedMoveNotTakenLeavesItToTheFinalPosition) {
    UciSession s(kStandIn3);                      // ignores the first move of every replay
    s.send("position startpos moves e2e4 e7e5");  // two moves on: no way but a restart
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    for (const char* line :
         {"partie rejouee : coup 1 (e2e4) non pris", "rejeu : echiquier de la machine",
          "troisieme essai : machine rallumee, position finale posee", "troisieme essai reussi"})
        EXPECT_TRUE(s.wait_journal(line, 30)) << line << "\n" << s.journal();
    EXPECT_EQ(machines::testing::count_of(s.journal(), "non pris"), 2) << s.journal();
    EXPECT_FALSE(contains(s.journal(), "COUP DE SECOURS"));
    s.finish();
}

// A machine that never shows "PLAY" after its start-up keys is not taken as powered on:
// the safety move answers, no snapshot of it is kept, and the next "go" boots again.
TEST(AmsFrontEnd, ABootThatNeverShowsPlayIsAnsweredByTheSafetyMove) {
    UciSession s(kStandIn6);
    for (const char* position : {"position startpos", "position startpos moves e2e4"}) {
        s.send(position);
        s.send("go movetime 100");
        EXPECT_NE(s.wait_for("bestmove"), "");
    }
    EXPECT_EQ(machines::testing::count_of(s.journal(), "COUP DE SECOURS"), 2) << s.journal();
    EXPECT_TRUE(contains(s.journal(), "machine prete [----], niveau 3"));
    EXPECT_EQ(machines::testing::count_of(s.journal(), "la machine n'est pas prete"), 2) << s.journal();
    EXPECT_FALSE(contains(s.journal(), "reflexion : "));
    s.finish();
}

// "go infinite" searches until "stop", then the machine is made to move.
TEST(AmsFrontEnd, GoInfiniteSearchesUntilStop) {
    UciSession s(kStandIn0);
    s.send("position startpos");
    s.send("go infinite");
    EXPECT_NE(s.wait_for("info depth", 60), "");
    EXPECT_NE(s.wait_for("info time", 60), "");  // a second of search at least
    for (const std::string& line : s.received()) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
    s.send("stop");
    EXPECT_EQ(s.wait_for("bestmove", 60), "bestmove b1c3");
    EXPECT_TRUE(contains(s.journal(), "reflexion : "));
    EXPECT_FALSE(contains(s.journal(), "pas de coup"));
    s.finish();
}

// The first "go" after power-on, one move into the game and without "ucinewgame": the
// machine takes the move on its board but has no side yet, so it is given one with ENT
// and answers, as after any other position.
TEST(AmsFrontEnd, TheFirstGoOneMoveInIsAnsweredByTheMachine) {
    const struct {
        std::vector<std::string> environment;
        std::vector<std::string> before;
    } cases[] = {
        {{"AMS_DET=1"}, {}},
        {{}, {"uci", "isready"}},  // in real time, powered on by "isready"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.empty() ? "real time" : c.environment[0]);
        UciSession s(kStandIn0, c.environment);
        for (const std::string& line : c.before) s.send(line);
        s.send("position startpos moves e2e4");
        s.send("go movetime 1000");
        EXPECT_EQ(s.wait_for("bestmove", 120), "bestmove a7a6") << s.journal();
        EXPECT_FALSE(contains(s.journal(), "pas de coup")) << s.journal();
        EXPECT_FALSE(contains(s.journal(), "COUP DE SECOURS")) << s.journal();
        s.finish();
    }
}

TEST(AmsFrontEnd, AnIgnoredOpponentMoveIsEnteredAgain) {
    UciSession s(kStandIn3);
    s.send("position startpos");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.send("position startpos moves b1c3 e7e5");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove g1h3");
    EXPECT_TRUE(s.wait_journal("coups non pris par la machine, refaits : 1"));
    s.finish();
}

TEST(AmsFrontEnd, ARefusedPieceIsReportedAndAnsweredByTheSafetyMove) {
    UciSession s(kStandIn2);  // refuses every queen in POS
    s.send("position fen 4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string position refusee"), "info string position refusee par la machine");
    EXPECT_NE(s.wait_for("bestmove"), "");
    EXPECT_TRUE(contains(s.journal(), "POS : piece refusee en d1, afficheur [E   ]"));
    s.finish();
}

TEST(AmsFrontEnd, WithoutFirmwareTheFallbackAnswers) {
    UciSession s(nullptr);
    if (amsterdam_unit().firmware_present()) GTEST_SKIP() << "the image is built in";
    s.send("position startpos");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string image"),
              "info string image du micrologiciel absente (amsterdam.bin attendu : Mephisto Amsterdam)");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.finish();
}

// The proof's last step: one UCI game played by the translation and by the interpreter
// alone (the same image at another address gets no translation) answers with the same
// moves and the same search lines, node counts and machine times included. (The lines
// "info time" go out by the real clock, so they are left out.)
TEST(AmsFrontEnd, TranslatedAndInterpretedGamesAgree) {
    static uint8_t untranslated[65536];
    std::memcpy(untranslated, kStandIn0, sizeof untranslated);
    auto game = [](const uint8_t* image) {
        UciSession s(image, {"AMS_DET=1", "AMS_TMACH=1"});
        const char* kPositions[] = {"position startpos", "position startpos moves b1c3 e7e5",
                                    "position startpos moves b1c3 e7e5 g1h3 d7d5"};
        for (const char* position : kPositions) {
            s.send(position);
            s.send("go movetime 300");
            EXPECT_NE(s.wait_for("bestmove"), "");
        }
        s.finish();
        std::vector<std::string> lines;
        for (const std::string& line : s.received())
            if (line.rfind("bestmove", 0) == 0 || line.rfind("info depth", 0) == 0) lines.push_back(line);
        return lines;
    };
    std::vector<std::string> translated = game(kStandIn0);
    std::vector<std::string> interpreted = game(untranslated);
    EXPECT_EQ(translated, interpreted);
    EXPECT_GE(translated.size(), 6u);
}

// A translation offered for another image, or made for other instruction costs, is refused
// at power-on and journalled; the machine then plays interpreted, the same moves.
const AmsTranslation* g_offered = nullptr;

void install_offering(const uint8_t* image) {
    ams_install_stand_in_firmware(image, image ? g_offered : nullptr);
    ams_power_on_forget();
}

TEST(AmsFrontEnd, ARefusedTranslationIsJournalledAndEverythingInterpreted) {
    static uint8_t other_rom[65536];
    std::memcpy(other_rom, kStandIn0, sizeof other_rom);
    other_rom[0xF000] ^= 1;  // a byte the firmware never reads
    static AmsTranslation other_costs = ams_standin_translation();
    static std::vector<uint8_t> costs(other_costs.costs, other_costs.costs + other_costs.cost_count);
    ASSERT_FALSE(costs.empty());
    costs[0] ^= 1;
    other_costs.costs = costs.data();
    struct Case {
        const uint8_t* image;
        const AmsTranslation* translation;
        const char* journal;  // null: taken
    };
    const Case kCases[] = {
        {kStandIn0, &ams_standin_translation(), nullptr},
        {other_rom, &ams_standin_translation(),
         "traduction refusee : ROM differente de celle qui a ete traduite ; tout est interprete"},
        {kStandIn0, &other_costs,
         "traduction refusee : couts des instructions differents de ceux qu'elle suppose ; tout est "
         "interprete"},
    };
    for (const Case& c : kCases) {
        g_offered = c.translation;
        machines::testing::SessionUnit unit = amsterdam_session_unit();
        unit.install_firmware = install_offering;
        machines::testing::UciSession s(unit, c.image, {"AMS_DET=1"});
        s.send("position startpos");
        s.send("go movetime 100");
        EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
        s.finish();
        if (c.journal != nullptr) {
            EXPECT_TRUE(contains(s.journal(), c.journal)) << s.journal();
        } else {
            EXPECT_FALSE(contains(s.journal(), "traduction refusee")) << s.journal();
        }
    }
    g_offered = nullptr;
}

TEST(AmsFrontEnd, AnOverlongCoverageFileNameIsRefused) {
    UciSession s(kStandIn0, {"AMS_DET=1", "AMS_COUV=" + std::string(1200, 'c')});
    s.send("isready");
    EXPECT_NE(s.wait_for("readyok"), "");
    EXPECT_TRUE(s.wait_journal("AMS_COUV refusee : 1200 caracteres"));
    s.finish();
}

TEST(AmsPacing, SleepsOnlyWhenAheadByMoreThanTwoMilliseconds) {
    struct Case {
        double machine, real, vitesse;
        int want_ms;
    };
    const Case kCases[] = {{100.04, 50.01, 2, 10}, {100.0, 50.0 - 0.0025, 1, 2}, {100.0, 50.0 - 0.001, 1, 0},
                           {100.5, 50.1, 0, 0},    {100.0, 51.0, 1, 0},          {110.0, 50.0, 5, 2000}};
    for (const Case& c : kCases)
        EXPECT_EQ(ams_pace_sleep_ms(c.machine, c.real, 100.0, 50.0, c.vitesse), c.want_ms)
            << c.machine << " " << c.real;
}

TEST(AmsJitter, TheUnitsGeneratorLeavesTheProcessGeneratorAlone) {
    std::srand(7);
    int first = std::rand();
    std::srand(7);
    for (int i = 0; i < 10; ++i) ams_random();
    EXPECT_EQ(std::rand(), first);
}

}  // namespace
}  // namespace brisel::amsterdam::test
