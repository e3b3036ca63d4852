// The words of a "go" command read into search limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "kelno/engine/uci_loop.h"

namespace kelno {
namespace {

// Each call reads from a fresh stream, so a failed read in one case can't affect the next.
LimitsType parsed(const std::string& words) {
    std::istringstream in(words);
    return parse_go_limits(in);
}

// The node count is larger than 32 bits can hold, which guards its 64-bit type, and a negative
// clock is kept as given. start_time is set although no word asks for it.
TEST(GoLimits, EveryKeyword) {
    const LimitsType l = parsed(
        "wtime 1000 btime -20 winc 5 binc 6 movestogo 30 depth 9 nodes 123456789012 movetime 77 "
        "mate 3 infinite ponder");
    EXPECT_EQ(l.time[white], 1000);
    EXPECT_EQ(l.time[black], -20);
    EXPECT_EQ(l.inc[white], 5);
    EXPECT_EQ(l.inc[black], 6);
    EXPECT_EQ(l.movestogo, 30);
    EXPECT_EQ(l.depth, 9);
    EXPECT_EQ(l.nodes, 123456789012u);
    EXPECT_EQ(l.movetime, 77);
    EXPECT_EQ(l.mate, 3);
    EXPECT_EQ(l.infinite, 1);
    EXPECT_TRUE(l.ponder_mode);
    EXPECT_EQ(l.perft, 0);
    EXPECT_EQ(l.nodes_per_ms, 0);
    EXPECT_GT(l.start_time, 0);
}

// The words after searchmoves are taken as moves, in lower case, even when they are keywords. A
// limit therefore has to stand before it: depth 10 here leaves the depth at 0.
TEST(GoLimits, SearchmovesTakesEveryRemainingWord) {
    const LimitsType l = parsed("searchmoves E2E4 depth 10");
    EXPECT_EQ(l.searchmoves, (std::vector<std::string>{"e2e4", "depth", "10"}));
    EXPECT_EQ(l.depth, 0);
}

// Reading x as a number puts the stream in its failed state, so nodes 10 is never read. The
// movetime read earlier is kept, and the failed read itself stores 0 in depth.
TEST(GoLimits, MalformedNumberEndsTheParsing) {
    const LimitsType l = parsed("movetime 50 depth x nodes 10");
    EXPECT_EQ(l.movetime, 50);
    EXPECT_EQ(l.depth, 0);
    EXPECT_EQ(l.nodes, 0u);
}

// An unsigned read would take "-1" as the largest count, a limit no search reaches.
TEST(GoLimits, NegativeNodeCountRefusesTheCommand) {
    // A minus sign is refused with a text naming the value, and the largest 64-bit count still
    // passes. The word x is merely malformed: it ends the parsing without a refusal.
    struct Case {
        const char* words;
        const char* refused;  // empty: accepted
        std::uint64_t nodes;
    } cases[] = {
        {"nodes -1", "go nodes -1 refused: not a node count", 0},
        {"depth 4 nodes -20 movetime 5", "go nodes -20 refused: not a node count", 0},
        {"nodes 18446744073709551615", "", 18446744073709551615u},
        {"nodes x depth 3", "", 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.words);
        // The starting text proves that an accepted command empties the string instead of leaving
        // it untouched.
        std::string refused = "stale";
        const LimitsType l = parse_go_limits(in, nullptr, &refused);
        EXPECT_EQ(refused, c.refused) << c.words;
        EXPECT_EQ(l.nodes, c.nodes) << c.words;
    }
}

// An unknown word is skipped alone, so the depth 3 after banana is read, and then replaced by the
// 5.
TEST(GoLimits, UnknownWordsAreSkippedAndLaterValuesWin) {
    const LimitsType l = parsed("banana depth 3 wtime 10 depth 5 perft 2");
    EXPECT_EQ(l.depth, 5);
    EXPECT_EQ(l.time[white], 10);
    EXPECT_EQ(l.perft, 2);
}

}  // namespace
}  // namespace kelno

namespace kelno {
namespace {

// Six newlines, the first at the very front, make seven lines with an empty first one. The exact
// size means that a change to the wording has to update this number too.
TEST(HelpText, SevenLinesStartingEmpty) {
    const std::string& text = uci_help_text();
    EXPECT_EQ(text.size(), 485u);
    EXPECT_EQ(text.front(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}

}  // namespace
}  // namespace kelno
