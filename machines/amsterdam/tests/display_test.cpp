// The LCD reader: moves collected until a pointed score accepts the line; the score's sign,
// thousands and point; the fourth point starting over; repeated texts; lines whose moves do
// not follow from the position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/amsterdam/display.h"

namespace brisel::amsterdam {
namespace {

// Feeds the LCD reader a sequence of displayed texts, one ams_display_step per text, and checks
// the line it accepts. Each step gets the four characters, the register whose point bits qualify
// them, the position the search started from and the firmware's depth byte. Moves gather in the
// AmsDisplayLine until a pointed score closes them into a PV with score and depth, so the order of
// the steps matters and each sequence starts with ams_display_reset.
struct Shown {
    const char* text;
    bool second_point;
    bool fourth_point;
};

struct Case {
    const char* what;
    std::vector<Shown> shown;
    std::vector<std::string> want_pv;  // empty: no line accepted
    int want_score;
    int want_min_depth;
};

TEST(AmsDisplay, LinesReadFromTheLcd) {
    // The repeated E2E4 in the long case counts once, so its PV has three moves; A1A8 is no move
    // for Black after e4e5 and ends the PV, yet the score 7 is still accepted with what came
    // before.
    const Case kCases[] = {
        {"two moves then a pointed score",
         {{"E2E4", 0, 0}, {"E7E5", 0, 0}, {" 012", 1, 0}},
         {"e2e4", "e7e5"},
         12,
         2},
        {"minus sign", {{"D2D4", 0, 0}, {"-125", 1, 0}}, {"d2d4"}, -125, 1},
        {"a digit first adds thousands", {{"G1F3", 0, 0}, {"1250", 1, 0}}, {"g1f3"}, 1250, 1},
        {"a score before any move accepts nothing", {{" 012", 1, 0}, {"E2E4", 0, 0}}, {}, 0, 0},
        {"the fourth point clears the moves", {{"E2E4", 0, 0}, {"----", 0, 1}, {" 012", 1, 0}}, {}, 0, 0},
        {"both points lit clears the moves", {{"E2E4", 0, 0}, {" 012", 1, 1}, {" 034", 1, 0}}, {}, 0, 0},
        {"an unpointed score changes nothing",
         {{"E2E4", 0, 0}, {" 012", 0, 0}, {" 034", 1, 0}},
         {"e2e4"},
         34,
         1},
        {"the same text twice is one move",
         {{"E2E4", 0, 0}, {"E2E4", 0, 0}, {"E7E5", 0, 0}, {" 001", 1, 0}},
         {"e2e4", "e7e5"},
         1,
         2},
        {"the PV stops at a move that does not follow",
         {{"E2E4", 0, 0}, {"E2E4", 0, 0}, {"E7E6", 0, 0}, {"E4E5", 0, 0}, {"A1A8", 0, 0}, {" 007", 1, 0}},
         {"e2e4", "e7e6", "e4e5"},
         7,
         3},
        {"a first move that is not legal keeps no line", {{"E2E5", 0, 0}, {" 007", 1, 0}}, {}, 0, 0},
    };
    toolkit::RulesBoard start;
    toolkit::rules_init(&start);
    for (const Case& c : kCases) {
        AmsDisplayLine line;
        ams_display_reset(&line);
        for (const Shown& s : c.shown) {
            // Bit 23 carries the second character's point, which marks a score, and bit 7 the
            // fourth's, which restarts the collection.
            uint32_t reg = (s.second_point ? 1u << 23 : 0) | (s.fourth_point ? 1u << 7 : 0);
            // The board passed stays the starting position for every text, even for replies such
            // as E7E5: the reader plays the earlier moves itself.
            ams_display_step(&line, s.text, reg, start, 0);
        }
        // Fatal on purpose, since the loop below indexes line.pv up to the expected count.
        ASSERT_EQ(line.pv_count, static_cast<int>(c.want_pv.size())) << c.what;
        for (size_t i = 0; i < c.want_pv.size(); ++i)
            EXPECT_EQ(std::string(line.pv[i]), c.want_pv[i]) << c.what;
        if (!c.want_pv.empty()) {
            EXPECT_EQ(line.score, c.want_score) << c.what;
            // Only a lower bound: the depth is at least the PV's length, and the firmware byte may
            // make it larger.
            EXPECT_GE(line.depth, c.want_min_depth) << c.what;
        }
    }
}

TEST(AmsDisplay, DepthFromTheFirmwareByteWhenDeeperThanThePv) {
    toolkit::RulesBoard start;
    toolkit::rules_init(&start);
    AmsDisplayLine line;
    ams_display_reset(&line);
    // The byte 0x14 is 20, and 20 >> 2 = 5, plus 1 gives depth 6, which beats the single move of
    // this PV.
    ams_display_step(&line, "E2E4", 0, start, 0x14);
    EXPECT_EQ(ams_display_step(&line, " 012", 1u << 23, start, 0x14), 1);
    EXPECT_EQ(line.depth, (0x14 >> 2) + 1);
}

TEST(AmsDisplay, APromotionShownOnTheLcdEndsThePv) {
    toolkit::RulesBoard board{};
    board.squares[4] = toolkit::king;
    board.squares[60 - 8 + 0] = toolkit::pawn;  // a7
    board.squares[63] = -toolkit::king;
    board.side = 1;
    // Square 0 is a real square, so the zeroed board needs -1 here to mean no en passant.
    board.ep_square = -1;
    AmsDisplayLine line;
    ams_display_reset(&line);
    ams_display_step(&line, "E1E2", 0, board, 0);
    ams_display_step(&line, "A7A8", 0, board, 0);
    ams_display_step(&line, " 900", 1u << 23, board, 0);
    ASSERT_EQ(line.pv_count, 1);
    EXPECT_STREQ(line.pv[0], "e1e2");
}

}  // namespace
}  // namespace brisel::amsterdam
