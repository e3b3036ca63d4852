// The Victoria front end through its own UCI streams, on the stand-in firmware.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machines/victoria/firmware.h"
#include "machines/victoria/game.h"
#include "machines/victoria/tests/vic_session.h"

namespace brisel::victoria::test {
namespace {

using machines::testing::contains;

// The session is ended with finish() before its lines and journal are read, so the count below
// covers the whole exchange.
TEST(VictoriaUci, HandshakeAndPowerOn) {
    UciSession s(kStandIn0);
    s.send("uci");
    EXPECT_EQ(s.wait_for("id name"), "id name Conchess Plymate Victoria QZ UCI");
    EXPECT_NE(s.wait_for("id author").find(" / Dizododuv AB (1990)"), std::string::npos);
    EXPECT_EQ(s.wait_for("option"),
              "option name Vitesse type combo default maximum var maximum var x1 var x2 var x4 var x5 var "
              "x10 var x20 var x50");
    EXPECT_EQ(s.wait_for("uciok"), "uciok");
    s.send("");
    s.send("  \t ");
    s.send("nonsense command");
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.finish();
    const std::vector<std::string> lines = s.received();
    // The five are id name, id author, option, uciok and readyok. The two blank lines and the
    // unknown command must add none.
    EXPECT_EQ(lines.size(), 5u) << "blank and unknown lines are only journalled";
    const std::string j = s.journal();
    // In the journal "< " marks a line the front end received and "> " one it sent.
    EXPECT_TRUE(contains(j, "< nonsense command\n")) << j;
    EXPECT_TRUE(contains(j, "< uci\n")) << j;
    EXPECT_TRUE(contains(j, "> uciok\n")) << j;
    EXPECT_TRUE(contains(j, "demarrage 1 : Conchess Plymate Victoria, niveau A, instantane garde")) << j;
    const VicMachine& m = vic_machine();
    // The sensors hold one byte per file and one bit per rank, rank 1 lowest. 0xC3 has bits 0, 1,
    // 6 and 7 set: ranks 1, 2, 7 and 8 are occupied, as in the start position.
    for (int f = 0; f < 8; ++f) EXPECT_EQ(m.io.sensors[f], 0xC3) << f;
    EXPECT_EQ(vic_game().count, 0);
}

// The second position is the first plus the machine's own b1c3 and the reply e7e5. The front end
// can therefore go on with the running machine instead of setting the game up again, and the
// journal must show that it did.
TEST(VictoriaUci, StartPositionThenTheFastPath) {
    UciSession s(kStandIn0);
    s.send("position startpos");
    s.send("go movetime 1500");
    // The stand-in's move: its first pawn or knight step in square order.
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.send("position startpos moves b1c3 e7e5");
    s.send("go movetime 300");
    // b1 is empty by now, so the knight on g1 is the first piece in square order with a step. h3
    // lies two ranks up and one file to the right of it, as c3 does from b1.
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove g1h3");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (0 coups) en")) << j;
    // The first and last occurrence at one offset mean a single set-up, the one for the first
    // position. The check above is needed too: without any such line both searches would give npos
    // and still be equal.
    EXPECT_EQ(j.find("partie remise en place"), j.rfind("partie remise en place"))
        << "fast path expected: " << j;
    EXPECT_TRUE(contains(j, "  reflexion : ")) << j;
    EXPECT_TRUE(contains(j, "interprete utilise : ")) << j;
    EXPECT_TRUE(contains(j, "> info time ")) << j;
    bool info = false;
    for (const std::string& line : s.received()) info = info || line.rfind("info time ", 0) == 0;
    EXPECT_TRUE(info);
}

TEST(VictoriaUci, InfoLinesOncePerSecondWhileSearching) {
    UciSession s(kStandIn0);
    s.send("position startpos moves e2e4");
    s.send("go infinite");
    const std::string first = s.wait_for("info time ");
    // This wait must give a later line than the first one; the time and node comparisons below
    // depend on it.
    const std::string second = s.wait_for("info time ");
    s.send("stop");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    ASSERT_NE(second, "");
    // "info time %d nodes %llu nps %llu", a second or more apart, nodes growing.
    int t1 = 0, t2 = 0;
    unsigned long long n1 = 0, n2 = 0, nps = 0;
    // sscanf returns the number of fields it converted. Fewer than 3 has to end the test here, or
    // the comparisons below would run on the zeros the variables start with.
    ASSERT_EQ(std::sscanf(first.c_str(), "info time %d nodes %llu nps %llu", &t1, &n1, &nps), 3) << first;
    ASSERT_EQ(std::sscanf(second.c_str(), "info time %d nodes %llu nps %llu", &t2, &n2, &nps), 3) << second;
    EXPECT_GE(t1, 1000);
    EXPECT_GE(t2 - t1, 1000);
    EXPECT_GT(n2, n1);
    EXPECT_GT(nps, 0u);
    // Two info lines were already waited for during the search, so a count of three needs the one
    // that comes with the move.
    int infos = 0;
    for (const std::string& line : s.received()) infos += line.rfind("info time ", 0) == 0 ? 1 : 0;
    EXPECT_GE(infos, 3) << "the last info line comes with the move";
}

TEST(VictoriaUci, CastlingEnPassantAndTheStoreOnACommonPrefix) {
    UciSession s(kStandIn0);
    // Both sides castle in these eight half-moves, so the set-up has to enter two moves that each
    // shift a rook as well.
    s.send("position startpos moves g1f3 g8f6 g2g3 g7g6 f1g2 f8g7 e1g1 e8g8");
    s.send("go movetime 200");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.send("position startpos moves e2e4 g8f6 e4e5 d7d5 e5d6");
    s.send("go movetime 200");
    // This answer proves the en passant capture. With the pawn on d5 gone, Black's first piece in
    // square order is the knight on f6. Had the pawn stayed, d5d4 would have come first, as it
    // does in the next position.
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove f6g8");
    // Read before the third position is sent, so that the difference counts its moves alone. It
    // shares e2e4 g8f6 e4e5 d7d5 with the second position and differs in the fifth move, b1c3,
    // which leaves one move to enter.
    const int entered_before = vic_front().moves_entered;
    s.send("position startpos moves e2e4 g8f6 e4e5 d7d5 b1c3");
    s.send("go movetime 200");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove d5d4");
    s.finish();
    EXPECT_EQ(vic_front().moves_entered - entered_before, 1) << "only the move after the common prefix";
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (8 coups) en")) << j;
    EXPECT_TRUE(contains(j, "partie remise en place (5 coups) en")) << j;
    EXPECT_FALSE(contains(j, "saisie ratee")) << j;
    // A second power-on would show that some position was not reached on the machine as it stood.
    EXPECT_FALSE(contains(j, "demarrage 2")) << j;
}

TEST(VictoriaUci, FenSetUpWithAnUnderPromotion) {
    UciSession s(kStandIn0);
    s.send("position fen 4k3/P6p/8/8/8/8/8/4K3 w - - 0 1 moves a7a8n");
    s.send("go movetime 200");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove h7h6");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "partie remise en place (1 coups, depuis une FEN) en")) << j;
}

TEST(VictoriaUci, FenWithAnEnPassantSquareIsPlayedAfterAnInfoLine) {
    UciSession s(kStandIn0);
    s.send("position fen 4k3/p7/8/3pP3/8/8/8/4K3 w - d6 0 1");
    s.send("go movetime 200");
    EXPECT_EQ(s.wait_for("info string"),
              "info string la machine ne connait pas la prise en passant de la FEN");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove e5e6");
}

TEST(VictoriaUci, StopEndsAnInfiniteSearch) {
    UciSession s(kStandIn0);
    s.send("position startpos moves d2d4");
    s.send("go infinite");
    ASSERT_NE(s.wait_for("info time"), "");
    // back() needs at least one received line, which the assertion above guarantees. The search
    // has no limit, so no bestmove may have come before the stop.
    EXPECT_TRUE(s.received().back().rfind("bestmove", 0) != 0);
    s.send("stop");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
}

TEST(VictoriaUci, BestmoveIsHeldAfterGoInfiniteUntilStop) {
    UciSession s(kStandIn3);  // moves by itself after a few thousand nodes
    s.send("position startpos moves d2d4");
    s.send("go infinite");
    // The machine's move cannot be seen on the UCI stream while it is held back, so the test waits
    // for the thinking line in the journal instead. The pause after it gives a bestmove sent too
    // early the time to show up.
    ASSERT_TRUE(s.wait_journal("  reflexion : "));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const std::string& line : s.received()) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
    s.send("stop");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
}

TEST(VictoriaUci, BookMoveReportsDepthZero) {
    UciSession s(kStandIn2);
    s.send("position startpos moves e2e4");
    s.send("go movetime 500");
    // A move from the book comes without a search, so depth and score are reported as 0. The
    // journal names the book as the source.
    const std::string info = s.wait_for("info depth 0 score cp 0 time ");
    EXPECT_NE(info, "");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "  livre : ")) << s.journal();
}

TEST(VictoriaUci, NoMoveAfterTheStopsGivesTheRetryThenTheFallback) {
    UciSession s(kStandIn0);
    // White's only piece besides the king is a blocked pawn: the stand-in finds no move.
    s.send("position fen 4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1");
    // Without a limit, so that the Stops and the retry have all the time they take.
    s.send("go infinite");
    // The stop follows the go at once. The front end must then work through its whole ladder,
    // which the journal checks below trace: Stop, Stop once more, a retry with the game set up
    // again, and last the fallback move.
    s.send("stop");
    EXPECT_EQ(s.wait_for("info string"),
              "info string coup de secours (premier coup legal) : la machine n'a pas repondu");
    // White has two legal moves, e1d1 and e1f1: the pawn on e3 blocks e2 and attacks d2 and f2.
    // The fallback takes the first the rules give.
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove e1f1");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "pas de coup apres Stop : Stop encore")) << j;
    EXPECT_TRUE(contains(j, "pas de coup apres Stop\n")) << j;
    EXPECT_TRUE(contains(j, "pas de coup : nouvel essai, partie remise en place")) << j;
    EXPECT_TRUE(contains(j, "COUP DE SECOURS e1f1")) << j;
    EXPECT_TRUE(contains(j, "  attente : diodes ")) << j;
}

TEST(VictoriaUci, SlowNeverSearchingMachineIsGivenUp) {
    UciSession s(kStandIn1);
    s.send("position startpos moves e2e4");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6") << "fallback: the first legal move";
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "la machine ne calcule pas")) << j;
    EXPECT_TRUE(contains(j, "COUP DE SECOURS a7a6")) << j;
}

TEST(VictoriaUci, SlowMovesTheMachineDoesNotTakeEndInTheFallback) {
    UciSession s(kStandIn4);
    s.send("position startpos moves e2e4");
    // Time enough for the retry after the fast path failed, even on a loaded host (the
    // failures come early: the answer does not wait for the movetime).
    s.send("go movetime 10000");
    EXPECT_EQ(s.wait_for("info string"), "info string echiquier de la machine different de la partie");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.finish();
    const std::string j = s.journal();
    // The fast path fails first; the retry then tries the full set-up twice, powering on anew.
    EXPECT_TRUE(contains(j, "coup e2e4 non pris par la machine")) << j;
    EXPECT_TRUE(contains(j, "  coup non pris : diodes ")) << j;
    EXPECT_TRUE(contains(j, "saisie ratee au coup 1 (e2e4)")) << j;
    EXPECT_TRUE(contains(j, "remise en place ratee, essai 1 : machine rallumee")) << j;
    EXPECT_TRUE(contains(j, "remise en place ratee, essai 2 : machine rallumee")) << j;
    EXPECT_TRUE(contains(j, "pas de coup : nouvel essai, partie remise en place")) << j;
    // The session's first power-on is number 1, and each of the two failed set-ups adds one, which
    // gives 3.
    EXPECT_TRUE(contains(j, "demarrage 3 : ")) << j;
    EXPECT_TRUE(contains(j, "COUP DE SECOURS a7a6")) << j;
}

TEST(VictoriaUci, FailedPowerOnAnswersWithTheFallback) {
    // An image with the right entry points whose program never sets up a board.
    static uint8_t nops[32768];
    // 0xEA is the 6502's NOP, so the program runs on without ever touching the board or the keys.
    std::memset(nops, 0xEA, sizeof nops);
    // The reset vector, low byte first. The image starts at address 0x8000, so offset 0x7FFC is
    // 0xFFFC, and the vector 0x8000 points at the first NOP.
    nops[0x7FFC] = 0x00;
    nops[0x7FFD] = 0x80;
    UciSession s(nops);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.send("position startpos moves e2e4");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string"),
              "info string coup de secours (premier coup legal) : la machine n'a pas repondu");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove a7a6");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "  demarrage : diodes ")) << j;
    // No snapshot may be kept of a power-on that failed, or later set-ups could start from a
    // machine without a board.
    EXPECT_FALSE(contains(j, "instantane garde")) << j;
    EXPECT_TRUE(contains(j, "COUP DE SECOURS a7a6")) << j;
}

TEST(VictoriaUci, AbsentFirmwareAnswersWithItsFallback) {
    // A null image makes the session use the one built in, so this case can be tested only in a
    // build without it.
    if (brisel::firmware::victoria().present()) GTEST_SKIP() << "this build has the Victoria image built in";
    UciSession s(nullptr);
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.send("position startpos");
    s.send("go movetime 100");
    EXPECT_EQ(
        s.wait_for("info string image"),
        "info string image du micrologiciel absente (victoria.bin attendu : Conchess Plymate Victoria)");
    // With no machine to ask, the front end still owes the GUI a move and gives the first legal
    // one.
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.finish();
    // The absent image's line says why: no line that the machine did not answer.
    for (const std::string& line : s.received())
        EXPECT_NE(line.rfind("info string coup de secours", 0), 0u) << line;
    EXPECT_TRUE(contains(s.journal(), "image du micrologiciel absente")) << s.journal();
}

}  // namespace
}  // namespace brisel::victoria::test
