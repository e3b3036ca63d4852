// The command-line splitter of the units and the ensemble.
#include "toolkit/tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace toolkit {
namespace {

// Five tokens meet room for three, so three pointers come back and dropped counts e2e4 and e7e5.
TEST(Tokens, SplitsAtBlanksAndTabsAndCountsWhatDoesNotFit) {
    char line[] = "  position\tstartpos  moves e2e4 \t e7e5 ";
    char* t[3];
    int dropped = -1;
    ASSERT_EQ(split_tokens(line, t, 3, &dropped), 3);
    EXPECT_STREQ(t[0], "position");
    EXPECT_STREQ(t[1], "startpos");
    EXPECT_STREQ(t[2], "moves");
    EXPECT_EQ(dropped, 2);
    char blank[] = " \t ";
    // A line of separators alone gives no token; dropped is left out here and defaults to null.
    EXPECT_EQ(split_tokens(blank, t, 3), 0);
}

TEST(Tokens, SeparatorsAreTheCallersAndTheRestOfALongLineStaysUncut) {
    char line[] = "a\tb c  d";
    char* t[8];
    ASSERT_EQ(split_tokens(line, t, 8, nullptr, " "), 3) << "a tab is no separator here";
    EXPECT_STREQ(t[0], "a\tb");
    EXPECT_STREQ(t[2], "d");
    char longer[] = "one two three four";
    int dropped = 0;
    ASSERT_EQ(split_tokens(longer, t, 2, &dropped), 2);
    EXPECT_EQ(dropped, 2);
    EXPECT_STREQ(t[1], "two");
    // "two" takes three characters and its cut one zero byte, so offset 4 is where the unstored
    // rest begins.
    EXPECT_STREQ(t[1] + 4, "three four") << "the tokens left out are not cut";
}

}  // namespace
}  // namespace toolkit
