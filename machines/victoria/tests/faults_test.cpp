// Inputs that must be refused rather than cut, and the bounds on waits and speed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "machines/victoria/tests/vic_session.h"

namespace brisel::victoria::test {
namespace {

using machines::testing::contains;

// Spelling empty ranks as 11111111 instead of 8 makes the placement 61 characters, and the 60
// dashes bring the whole FEN to 130. The refusal must show both in the reply and in the journal.
TEST(VictoriaFaults, FenLongerThanItsTextIsUnreadableNotCut) {
    UciSession s(kStandIn0);
    const std::string rank = "11111111";
    std::string placement = "4k3";
    for (int i = 0; i < 6; ++i) placement += "/" + rank;
    placement += "/4K3";
    s.send("position fen " + placement + " w " + std::string(60, '-') + " - 0 1");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string"), "info string position FEN illisible");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "FEN refusee : ")) << s.journal();
}

// The FEN has no white king. e2e4 would be legal from the start position, so a move in the answer
// would betray that the moves had been applied to some other board.
TEST(VictoriaFaults, UnreadableFenAnswersNoMoveEvenWithLegalMovesAfterIt) {
    UciSession s(kStandIn0);
    s.send("position fen 4k3/8/8/8/8/8/8/8 w - - 0 1 moves e2e4");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string"), "info string position FEN illisible");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
    // Here the position is readable but the move is illegal, and the answer must again be the null
    // move.
    s.send("position startpos moves e2e5");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
}

// Four knight moves lead back to the start position, so 300 rounds give 1200 legal moves and only
// their number can cause the refusal, one above the limit of 1199.
TEST(VictoriaFaults, MovesBeyondTheRecordAreRefused) {
    UciSession s(kStandIn0);
    std::string line = "position startpos moves";
    const char* shuffle[4] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    for (int i = 0; i < 1200; ++i) line += shuffle[i % 4];
    s.send(line);
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("info string"),
              "info string position refusee : 1200 coups, la partie en tient au plus 1199");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove 0000");
    // A refused position must not spoil the session: after a new game the machine has to answer
    // with a real move again.
    s.send("ucinewgame");
    s.send("position startpos");
    s.send("go movetime 100");
    EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1c3");
    s.finish();
    EXPECT_TRUE(contains(s.journal(), "position refusee : 1200 coups, la partie en tient au plus 1199"))
        << s.journal();
}

// Covers both ways in, the environment variable and the option, and both bounds: 500000 comes down
// to 100000 and 0.001 goes up to 0.1. A negative speed is not clamped but counts as maximum.
TEST(VictoriaFaults, SpeedIsClampedWithAJournalLine) {
    UciSession s(kStandIn0, {"VIC_VITESSE=500000"});
    s.send("setoption name Vitesse value x10");
    s.send("setoption name Vitesse value maximum");
    s.send("setoption name Vitesse value -3");
    s.send("setoption name Vitesse value x0.001");
    // The readyok shows that the options sent before it have been handled before the session is
    // finished and its journal read.
    s.send("isready");
    EXPECT_EQ(s.wait_for("readyok"), "readyok");
    s.finish();
    const std::string j = s.journal();
    EXPECT_TRUE(contains(j, "Vitesse 500000 hors bornes : ramenee a 100000.0000")) << j;
    // The newline in the searched text keeps a longer value such as x100 from matching.
    EXPECT_TRUE(contains(j, "Vitesse : x10\n")) << j;
    // Counts the occurrences, since a single match could not show that both "maximum" and -3 were
    // taken as the maximum.
    size_t max_lines = 0;
    for (size_t at = j.find("Vitesse : max\n"); at != std::string::npos;
         at = j.find("Vitesse : max\n", at + 1))
        ++max_lines;
    EXPECT_EQ(max_lines, 2u) << j;  // "maximum" and -3
    EXPECT_TRUE(contains(j, "Vitesse : x0.001\n")) << j;
    EXPECT_TRUE(contains(j, "Vitesse x0.001 hors bornes : ramenee a 0.1000")) << j;
}

TEST(VictoriaFaults, PacedSearchAnswersStopPromptly) {
    UciSession s(kStandIn0);
    s.send(
        "setoption name Vitesse value x0.001");  // brought back to 0.1: ten real seconds per machine second
    s.send("position startpos moves e2e4");
    s.send("go infinite");
    // Waiting for a search report makes sure the paced search is under way, so the time measured
    // from here is that of the stop alone.
    ASSERT_NE(s.wait_for("info time"), "");
    const auto asked = std::chrono::steady_clock::now();
    s.send("stop");
    EXPECT_EQ(s.wait_for("bestmove", 60), "bestmove a7a6");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    // Unclamped, a single pacing sleep would last 20 s here; the answer only needs the Stop key,
    // the machine's move and its sensor steps, run at full speed.
    EXPECT_LT(seconds, 15.0);
}

}  // namespace
}  // namespace brisel::victoria::test
