// The one-ply safety rule on positions of its own.
#include "machines/common/safety_move.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/fen.h"

namespace brisel::machines {
namespace {

struct Choice {
    std::string first;   // the first legal move in generator order
    std::string chosen;  // the rule's
};

Choice choose(const char* fen) {
    toolkit::RulesBoard board{};
    toolkit::FenReport report{};
    if (fen == nullptr)
        toolkit::rules_init(&board);
    else
        EXPECT_TRUE(toolkit::rules_read_fen_text(&board, fen, &report)) << fen;
    toolkit::RulesMove moves[toolkit::rules_move_list_room];
    const int n = toolkit::rules_generate_moves(&board, moves);
    char a[toolkit::rules_move_text_room], b[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&moves[0], a);
    toolkit::rules_move_text(&moves[safety_move_index(board, moves, n)], b);
    return {a, b};
}

TEST(SafetyMove, TableOfPositions) {
    struct Case {
        const char* fen;  // null: the start position
        const char* chosen;
        const char* why;
    };
    const Case cases[] = {
        // Na2-b4 and Na2-c1 let Rc3-h3 mate; Nxc3 only loses the knight to Bxc3.
        {"8/5kbK/8/8/8/2r5/N7/8 w - - 0 1", "a2c3", "losing a piece beats being mated"},
        // A lone king in the corner steps towards the centre.
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", "a1b2", "king term"},
    };
    for (const Case& c : cases) EXPECT_EQ(choose(c.fen).chosen, c.chosen) << c.why;
}

TEST(SafetyMove, KeepsTheFirstOfEquals) {
    // In the start position nothing can be taken and the king stays on e1: every move
    // scores -30, so the first in generator order is kept.
    const Choice got = choose(nullptr);
    EXPECT_EQ(got.chosen, got.first);
}

TEST(SafetyMove, TheKingTermDecidesAmongSafeMoves) {
    // White: Kc1, Nd4; Black: Ke8, pawn e6. Nd4-d5 and Nd4-f5 can be taken by the pawn
    // (-1,000 - 30); the other knight moves keep the king on c1 (-30); a king step to the
    // second rank brings it one square nearer the centre (-20) and is chosen.
    const std::string chosen = choose("4k3/8/4p3/8/3N4/8/8/2K5 w - - 0 1").chosen;
    EXPECT_TRUE(chosen == "c1b2" || chosen == "c1c2" || chosen == "c1d2") << chosen;
    // Black to move is scored with the black king: from h8 it steps to g7.
    EXPECT_EQ(choose("7k/8/8/8/8/8/8/K7 b - - 0 1").chosen, "h8g7");
}

}  // namespace
}  // namespace brisel::machines
