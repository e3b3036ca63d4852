/*
 * Feeds the text helpers small literal inputs and checks trimming, bounded copies, word splitting
 * and number reading. Trimming and splitting work inside the caller's buffer, so the tests hand
 * them writable arrays. The copies and the splitter are also tried at the limit of the room they
 * are given.
 */
#include "ensemble/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace brisel::ensemble {
namespace {

TEST(TrimLine, RemovesWhiteSpaceAtBothEndsOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  go infinite \r\n", "go infinite"},        {"\t\v\fstop", "stop"}, {"   ", ""}, {"", ""},
        {"position  startpos", "position  startpos"},
    };
    for (const auto& c : cases) {
        char buf[64];
        snprintf(buf, sizeof buf, "%s", c.in);
        ens_trim_line(buf);
        EXPECT_STREQ(buf, c.out) << "input [" << c.in << "]";
    }
}

// Where char is signed, 0xE9 is negative, and the C character functions are undefined for such
// values. The byte must survive at both ends while the blank goes.
TEST(TrimLine, ClassifiesHighBytesAsUnsigned) {
    char buf[] = "\xe9t\xe9 ";
    ens_trim_line(buf);
    EXPECT_STREQ(buf, "\xe9t\xe9");
}

// The room counts the terminator: five characters fit in 6, six do not. A refused copy leaves an
// empty string, not the old text or a cut one.
TEST(BoundedCopy, WholeCopyRefusesWhatDoesNotFit) {
    char out[6] = "xxxxx";
    EXPECT_TRUE(copy_whole(out, sizeof out, "abcde"));
    EXPECT_STREQ(out, "abcde");
    EXPECT_FALSE(copy_whole(out, sizeof out, "abcdef"));
    EXPECT_STREQ(out, "");
}

// Room 4 holds three characters and the terminator; the result is the number copied.
TEST(BoundedCopy, CutCopyStopsAtRoom) {
    char out[4];
    EXPECT_EQ(copy_cut(out, sizeof out, "abcdef"), 3u);
    EXPECT_STREQ(out, "abc");
}

TEST(SplitWords, RunsOfSeparatorsCountAsOne) {
    char line[] = "  setoption\tname  Vitesse value x4 ";
    char* words[8];
    int n = split_words(line, " \t", words, 8);
    ASSERT_EQ(n, 5);
    EXPECT_STREQ(words[0], "setoption");
    EXPECT_STREQ(words[2], "Vitesse");
    EXPECT_STREQ(words[4], "x4");
}

// Of 2000 words the first 1399 are kept, and the result counts those stored, so it can serve as
// the bound of the array.
TEST(SplitWords, KeepsAtMostTheRoomGiven) {
    std::string line;
    for (int i = 0; i < 2000; ++i) line += "w ";
    char* words[1399];
    EXPECT_EQ(split_words(line.data(), " \t", words, 1399), 1399);
}

TEST(SplitWords, BlankOnlySeparatorsLeaveTabsInWords) {
    char line[] = "position\tstartpos\tmoves\te2e4";
    char* words[8];
    ASSERT_EQ(split_words(line, " ", words, 8), 1);
}

// Stricter than strtod, which would take "inf", "nan" and hexadecimal. Blanks around the number
// are allowed, but other leftover text refuses the whole.
TEST(ReadDecimal, AcceptsDecimalsAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"15", true, 15},  {"-3.5", true, -3.5}, {"+.5", true, 0.5}, {"1e2", true, 100}, {"7.", true, 7},
        {"abc", false, 0}, {"inf", false, 0},    {"nan", false, 0},  {"0x10", false, 0}, {"1e999", false, 0},
        {"", false, 0},    {"12abc", false, 0},  {" 30 ", true, 30}, {"-", false, 0},    {".", false, 0},
    };
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(read_decimal_whole(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(ReadDecimal, PrefixStopsAtTheNumbersEnd) {
    double v = 0;
    const char* end = nullptr;
    const char* text = "0x10";
    ASSERT_TRUE(read_decimal_prefix(text, &v, &end));  // reads the 0 before the x
    EXPECT_EQ(v, 0.0);
    EXPECT_STREQ(end, "x10");
}

// Leading blanks and trailing text are passed over, and text without a number gives 0. Values out
// of range stop at the nearest limit, where atol would be undefined.
TEST(ReadInt32, BehavesLikeAtolButClamps) {
    EXPECT_EQ(read_int32("60000"), 60000);
    EXPECT_EQ(read_int32("  -250xyz"), -250);
    EXPECT_EQ(read_int32("abc"), 0);
    EXPECT_EQ(read_int32("99999999999999999999"), INT_MAX);
    EXPECT_EQ(read_int32("-99999999999999999999"), INT_MIN);
}

}  // namespace
}  // namespace brisel::ensemble
