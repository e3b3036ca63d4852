// The one-ply safety rule and the decision table, on positions read by the ensemble.
#include <gtest/gtest.h>

#include <string>

#include "ensemble/position_reader.h"
#include "ensemble/vote.h"

namespace brisel::ensemble {
namespace {

std::string safety_choice(const std::string& fen) {
    GoState g;
    const char* refusal = nullptr;
    std::string line = fen == "startpos" ? "position startpos" : "position fen " + fen;
    EXPECT_GT(ens_read_position(line.c_str(), g, &refusal), 0) << fen;
    char text[8];
    move_text(g.root_moves[ens_safety_move(g.board, g.root_moves, g.root_count)], text);
    return text;
}

std::string first_move(const std::string& fen) {
    GoState g;
    const char* refusal = nullptr;
    ens_read_position(("position fen " + fen).c_str(), g, &refusal);
    char text[8];
    move_text(g.root_moves[0], text);
    return text;
}

TEST(SafetyRule, PrefersLosingAPieceToBeingMated) {
    // Na2-b4 lets Rc3-h3 mate, Na2-c1 too; Nxc3 only loses the knight to Bxc3.
    const char* fen = "8/5kbK/8/8/8/2r5/N7/8 w - - 0 1";
    EXPECT_EQ(first_move(fen), "a2b4");
    EXPECT_EQ(safety_choice(fen), "a2c3");
}

TEST(SafetyRule, KeepsTheFirstOfEqualsAndPrefersTheCentralKing) {
    // In the start position nothing can be taken and the king stays on e1: every move
    // scores -30, so the first in generator order is kept.
    GoState g;
    const char* refusal = nullptr;
    ens_read_position("position startpos", g, &refusal);
    char first[8];
    move_text(g.root_moves[0], first);
    EXPECT_EQ(safety_choice("startpos"), first);
    // A lone king in the corner steps towards the centre.
    EXPECT_EQ(safety_choice("7k/8/8/8/8/8/8/K7 w - - 0 1"), "a1b2");
}

}  // namespace
}  // namespace brisel::ensemble
