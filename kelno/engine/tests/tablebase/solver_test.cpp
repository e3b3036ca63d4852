// The solver is the oracle of the table tests, so it is held to published facts first.
#include <gtest/gtest.h>

#include "kelno/engine/tests/tablebase/tables_folder.h"

namespace {

using namespace tbtest;

struct SolverCase {
    const char* code;
    int longest_win;  // plies to the next zeroing move (here: to mate) of the longest win
};

TEST(TablebaseSolver, LongestWinsAreThePublishedMates) {
    // Mate in 10 with the queen, in 16 with the rook; no win with a lone minor piece.
    const SolverCase cases[] = {{"KQvK", 19}, {"KRvK", 31}, {"KBvK", 0}, {"KNvK", 0}};
    for (const SolverCase& c : cases)
        EXPECT_EQ(solved(c.code).set(c.code).longest_win, c.longest_win) << c.code;
}

TEST(TablebaseSolver, PawnEndingKnowsKeySquaresAndTheRookPawn) {
    const SolvedSet& set = solved("KPvK").set("KPvK");
    struct Case {
        kelno::Square squares[3];  // white king, white pawn, black king
        int stm;
        int wdl;  // from the side to move's view
    };
    using kelno::Square;
    auto sq = [](const char* t) { return Square((t[1] - '1') * 8 + (t[0] - 'a')); };
    const Case cases[] = {
        {{sq("e6"), sq("e5"), sq("e8")}, 0, 2},   // king in front of its pawn on the sixth: wins
        {{sq("e5"), sq("e4"), sq("e7")}, 0, 0},   // opposition to the defender: draw
        {{sq("e5"), sq("e4"), sq("e7")}, 1, -2},  // the defender must give way: lost
        {{sq("a6"), sq("a5"), sq("a8")}, 0, 0},   // the rook pawn with the defender in the corner
        {{sq("c2"), sq("h2"), sq("a8")}, 1, -2},  // the pawn runs: the defender is outside its square
        {{sq("a1"), sq("h2"), sq("f4")}, 0, 0},   // the defender catches it
    };
    for (const Case& c : cases) {
        const int v = set.value(c.stm, c.squares);
        EXPECT_EQ(v > 0   ? 2
                  : v < 0 ? -2
                          : 0,
                  c.wdl)
            << int(c.squares[0]) << " " << int(c.squares[1]) << " " << int(c.squares[2]);
    }
}

}  // namespace
