// The Varlo65 C engine through its UCI streams on the stand-in firmware: the dialect, the
// three set-up ways, the search with its info lines, the book move, the stop and the
// infinite hold, and the failures that end in the fallback move.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "machines/varlo65/tests/varlo_session.h"
#include "platform/process.h"

namespace brisel::varlo65::test {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A module file with the tag the stand-in looks for.
std::string module_file() {
    const std::string path =
        ::testing::TempDir() + "varlo_module_" + std::to_string(platform::process_id()) + ".bin";
    std::vector<char> bytes(16384, 0);
    const char tag[] = {'V', '6', '5', 'L', 1};
    std::copy(tag, tag + 5, bytes.begin());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(VarloUci, DialectAndOptions) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Quorvelle Varlo65 C + HG440 v19b QZ UCI");
    EXPECT_TRUE(has(s.wait_for("option"), "var x3.66 var x4"));
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("setoption name Vitesse value x3.66");
    s.send("setoption name Vitesse value maximum");
    s.send("setoption name Autre value 5");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    EXPECT_TRUE(s.wait_journal("vitesse : x3.66"));
    EXPECT_TRUE(s.wait_journal("vitesse : maximum"));
    EXPECT_TRUE(s.wait_journal("demarrage : ROM Varlo65 v20, niveau 9 (analyse), prete"));
}

TEST(VarloUci, UnreadableOrFinishedPositions) {
    UciSession s(kStandIn0);
    struct Case {
        const char* position;
        bool info;
    } cases[] = {
        {"position fen 8/8/8/8/8/8/8/k7 w - - 0 1", true},  // no White king
        {"position startpos moves e2e4 e7e8Q", true},
        {"position startpos moves e2e5", true},
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},  // stalemate
    };
    for (const Case& c : cases) {
        s.send(c.position);
        s.send("go movetime 100");
        const std::string answer = s.wait_for("bestmove");
        EXPECT_EQ(answer, "bestmove 0000") << c.position;
    }
    const std::vector<std::string> lines = s.received();
    int infos = 0;
    for (const std::string& l : lines)
        infos += l == "info string position recue illisible ou coup illegal" ? 1 : 0;
    EXPECT_EQ(infos, 3);
}

TEST(VarloUci, AGameThroughTheThreeWays) {
    UciSession s(kStandIn0);
    s.send("isready");
    s.wait_for("readyok");
    // Way 2: the start position right after power-on, only ENT.
    s.send("position startpos");
    s.send("go movetime 300");
    const std::string first = s.wait_for("bestmove");
    EXPECT_EQ(first, "bestmove b1a3");  // the stand-in's first step or jump in square order
    EXPECT_TRUE(s.wait_journal("  reflexion : "));
    EXPECT_FALSE(has(s.journal(), "partie remise en place"));
    // Way 1: one new move after the machine's own.
    s.send("position startpos moves b1a3 e7e5");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove g1f3");
    EXPECT_FALSE(has(s.journal(), "partie remise en place"));
    // Way 3: a game that does not extend the record.
    s.send("position startpos moves e2e4 c7c5 g1f3");
    s.send("go movetime 300");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove c5c4");
    EXPECT_TRUE(has(s.journal(), "partie remise en place (3 coups)"));
    // The info lines carry depth, score, nodes and the principal variation.
    bool pv = false;
    for (const std::string& l : s.received())
        pv = pv || (has(l, "info depth 1 score cp 16 nodes ") && has(l, " pv "));
    EXPECT_TRUE(pv);
    // ucinewgame: the machine sets the game up afresh, on the last position sent.
    s.send("ucinewgame");
    s.send("go movetime 200");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove c5c4");
    EXPECT_TRUE(s.wait_journal("partie remise en place (3 coups)"));
    EXPECT_EQ(machines::testing::count_of(s.journal(), "partie remise en place (3 coups)"), 2);
    s.send("position startpos");
    s.send("go movetime 200");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1a3");
    EXPECT_TRUE(s.wait_journal("partie remise en place (0 coups)"));
}

TEST(VarloUci, FenThroughPosWithCastlingAndEnPassantNotes) {
    UciSession s(kStandIn0);
    // The machine deduces both White rights from the king and rooks in place; the FEN gives none.
    s.send("position fen 4k3/pppppppp/8/8/4P3/8/PPPP1PPP/R3K2R b - e3 0 1 moves h7h6 a2a3");
    s.send("go movetime 300");
    const std::string answer = s.wait_for("bestmove");
    EXPECT_EQ(answer, "bestmove h6h5");
    const std::string j = s.journal();
    EXPECT_TRUE(has(j, "partie remise en place (2 coups, depuis une FEN)")) << j;
    EXPECT_TRUE(has(j, "mise en place : droits de roque de la machine 3, de la FEN 0")) << j;
    bool ep = false, rights = false;
    for (const std::string& l : s.received()) {
        ep = ep || l == "info string la machine ne connait pas la prise en passant de la FEN";
        rights = rights ||
                 l ==
                     "info string roques : la machine deduit ses droits de roque de la place des rois et des "
                     "tours (3), la FEN dit 0";
    }
    EXPECT_TRUE(ep);
    EXPECT_TRUE(rights);
}

TEST(VarloUci, BookMoveFromTheModule) {
    UciSession s(kStandIn0, {"VARLO_MODULE=" + module_file()});
    s.send("position startpos");
    s.send("go movetime 1000");
    EXPECT_TRUE(has(s.wait_for("info depth 0"), "score cp 0 time "));
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove e2e4");
    EXPECT_TRUE(s.wait_journal("  livre : "));
    EXPECT_TRUE(has(s.journal(), "; 0 noeuds, 0 par seconde de machine"));
}

TEST(VarloUci, StopEndsAnInfiniteSearchAndReleasesItsAnswer) {
    UciSession s(kStandIn0);
    s.send("position startpos");
    s.send("go infinite");
    s.wait_for("info depth 1");
    s.send("stop");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1a3");
    // A stop before the next "go" does not stop it.
    s.send("stop");
    s.send("position startpos moves b1a3 a7a6");
    s.send("go movetime 400");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove g1f3");
}

// With a speed set the search runs paced: machine time never runs ahead of real time times
// the speed, whether the budget ends it or a stop does, and a stop still ends a paced search.
TEST(VarloUci, ThePacedSearchKeepsToItsSpeed) {
    struct Case {
        const char* speed;
        double factor;
        const char* go;
    };
    const Case cases[] = {
        {"x1", 1.0, "go movetime 800"}, {"x3.66", 3.66, "go movetime 800"}, {"x2", 2.0, "go infinite"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " " + c.go);
        UciSession s(kStandIn0);
        s.send(std::string("setoption name Vitesse value ") + c.speed);
        s.send("isready");
        EXPECT_EQ(s.wait_for("readyok"), "readyok");
        s.send("position startpos");
        s.send(c.go);
        if (std::string(c.go) == "go infinite") {
            EXPECT_NE(s.wait_for("info depth 1", 60), "");
            s.send("stop");
        }
        EXPECT_EQ(s.wait_for("bestmove", 60), "bestmove b1a3");
        ASSERT_TRUE(s.wait_journal("  reflexion : ", 10));
        const std::string j = s.journal();
        double machine = 0, real = 0;
        ASSERT_EQ(std::sscanf(j.c_str() + j.find("  reflexion : "), "  reflexion : %lf s de machine en %lf",
                              &machine, &real),
                  2)
            << j;
        EXPECT_GT(real, 0.0);
        // Never ahead of real time but by the forcing ENT, which is pressed at full speed
        // (0.12 s of machine time), and a slice.
        EXPECT_LE(machine, real * c.factor + 0.25) << j;
        // (Behind it the machine may fall on a loaded host: that is not asserted.)
        EXPECT_GT(machine, 0.0) << j;
        s.finish();
    }
}

TEST(VarloUci, AStopCountsForTheGoItFollowsOnly) {
    UciSession s(kStandIn0);
    s.send("isready");
    s.wait_for("readyok");
    // The stop of the first search arrives with the next "go" right behind it: it still
    // stops the first search, and the second is not stopped by it.
    s.send("position startpos");
    s.send("go infinite");
    s.send("stop");
    s.send("go infinite");
    EXPECT_EQ(s.wait_for("bestmove", 60), "bestmove b1a3");
    EXPECT_NE(s.wait_for("info depth 5", 60), "");
    s.send("stop");
    EXPECT_NE(s.wait_for("bestmove", 60), "");
    // A line that only begins with the letters "go" is no "go": it does not count.
    s.send("gox");
    s.send("go infinite");
    s.send("stop");
    EXPECT_NE(s.wait_for("bestmove", 60), "");
    s.send("go infinite");
    EXPECT_NE(s.wait_for("info depth 5", 60), "");
    s.send("stop");
    EXPECT_NE(s.wait_for("bestmove", 60), "");
}

TEST(VarloUci, FailuresEndInTheFallbackMove) {
    struct Case {
        const uint8_t* firmware;
        const char* position;
        const char* journal;
    } cases[] = {
        {kStandIn1, "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
         "mise en place : la machine n'entre pas en mode POS (etat 0)"},
        {kStandIn2, "position startpos moves e2e4", "coup e2e4 non pris par la machine (etat 0)"},
        {kStandIn3, "position startpos", "pas de coup 30 s de machine apres ENT (etat 1)"},
        {kStandIn4, "position startpos", "coup montre illegal pour le relais : 1c 20 00"},
    };
    for (const Case& c : cases) {
        UciSession s(c.firmware);
        s.send(c.position);
        s.send("go movetime 200");
        EXPECT_TRUE(has(s.wait_for("info string coup de secours"), "la machine ne donne pas de coup"));
        EXPECT_NE(s.wait_for("bestmove"), "");
        EXPECT_TRUE(s.wait_journal("COUP DE SECOURS ")) << c.position;
        EXPECT_TRUE(has(s.journal(), c.journal)) << s.journal();
    }
}

}  // namespace
}  // namespace brisel::varlo65::test
