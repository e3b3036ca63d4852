/*
 * Calls the settings helpers directly, without an ensemble, and compares their results with fixed
 * texts and numbers. They cover the speed and target options, the program's folder, and the
 * journal paths formed from that folder. The path helpers write into a buffer of given size, so
 * several cases sit right at the edge of that room.
 */
#include "ensemble/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace brisel::ensemble {
namespace {

// Zero means maximum speed and is also the result for text that is no number. One leading x is
// dropped, so "xx4" leaves "x4" and gives 0, while a negative number passes through.
TEST(Speed, ParsesTheComboValuesAndNumbers) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"x4", 4}, {"X4", 4},    {"max", 0}, {"maximum", 0}, {"Max", 0},  {"abc", 0},
        {"x1", 1}, {"2.5", 2.5}, {"-3", -3}, {"inf", 0},     {"xnan", 0}, {"xx4", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ens_parse_speed(c.text), c.value) << c.text;
}

TEST(Target, KeepsTheOptionsRange) {
    struct Case {
        const char* text;
        TargetCheck check;
        double stored;
    } cases[] = {
        {"15", TargetCheck::accepted, 15},   {"5", TargetCheck::accepted, 5},
        {"600", TargetCheck::accepted, 600}, {"2", TargetCheck::raised, 5},
        {"3", TargetCheck::raised, 5},       {"1000", TargetCheck::lowered, 600},
        {"-7", TargetCheck::raised, 5},      {"abc", TargetCheck::refused, -1},
        {"inf", TargetCheck::refused, -1},   {"nan", TargetCheck::refused, -1},
        {"1e999", TargetCheck::refused, -1}, {"12s", TargetCheck::refused, -1},
        {"", TargetCheck::refused, -1},
    };
    for (const auto& c : cases) {
        // No accepted value is negative, so a -1 still here shows that a refused text left the
        // stored value alone.
        double stored = -1;
        EXPECT_EQ(ens_check_target(c.text, &stored), c.check) << c.text;
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.text;
    }
}

TEST(Folder, IsThePathCutAtItsLastSeparator) {
    char out[kPathRoom];
    ASSERT_TRUE(ens_folder_of("D:\\e\\x.exe", out, sizeof out));
    EXPECT_STREQ(out, "D:/e");
    ASSERT_TRUE(ens_folder_of("brisel", out, sizeof out));
    EXPECT_STREQ(out, ".");
    ASSERT_TRUE(ens_folder_of("/usr/bin/brisel", out, sizeof out));
    EXPECT_STREQ(out, "/usr/bin");
    // Refused although it has no separator and its folder would be ".": the path itself must fit.
    // The output still gets "." and no cut text.
    std::string too_long(2000, 'a');
    EXPECT_FALSE(ens_folder_of(too_long.c_str(), out, sizeof out));
    EXPECT_STREQ(out, ".");
}

TEST(JournalPath, ReplacesTheFirstPidMarkOnly) {
    char out[kPathRoom];
    EXPECT_EQ(ens_form_journal_path("D:/j/m_%p_%p.txt", "D:/e", 4242, out, sizeof out),
              JournalPathForm::from_variable);
    EXPECT_STREQ(out, "D:/j/m_4242_%p.txt");
    EXPECT_EQ(ens_form_journal_path("plain.txt", "D:/e", 4242, out, sizeof out),
              JournalPathForm::from_variable);
    EXPECT_STREQ(out, "plain.txt");
    EXPECT_EQ(ens_form_journal_path(nullptr, "D:/e", 4242, out, sizeof out),
              JournalPathForm::default_pattern);
    EXPECT_STREQ(out, "D:/e/journaux/brisel_4242.txt");
    // An empty variable counts as set and gives an empty path; the default pattern is for a null
    // one.
    EXPECT_EQ(ens_form_journal_path("", "D:/e", 4242, out, sizeof out), JournalPathForm::from_variable);
    EXPECT_STREQ(out, "");
}

TEST(JournalPath, TooLongVariableFallsBackToTheDefaultInsteadOfBeingCut) {
    char out[kPathRoom];
    // With its terminator this fills 1100 bytes, the longest value accepted; one more character
    // brings the default.
    std::string value(1099, 'j');
    EXPECT_EQ(ens_form_journal_path(value.c_str(), "D:/e", 1, out, sizeof out),
              JournalPathForm::from_variable);
    value += "j";
    EXPECT_EQ(ens_form_journal_path(value.c_str(), "D:/e", 1, out, sizeof out),
              JournalPathForm::variable_too_long);
    EXPECT_STREQ(out, "D:/e/journaux/brisel_1.txt");
    // The expansion of "%p" can be what overflows.
    std::string marked(1096, 'j');
    // 1098 characters would fit, but replacing "%p" with six digits makes 1102.
    marked += "%p";
    EXPECT_EQ(ens_form_journal_path(marked.c_str(), "D:/e", 123456, out, sizeof out),
              JournalPathForm::variable_too_long);
}

TEST(MachineJournal, BlanksAfterTheFolderBecomeUnderscores) {
    char out[1200];
    ASSERT_TRUE(ens_machine_journal_path("C:/My Games", 77, "Par Excellence", out, sizeof out));
    EXPECT_STREQ(out, "C:/My Games/journaux/brisel_77_Par_Excellence.txt");
    // The folder alone fills the 1200 bytes with its terminator, leaving no room for the file
    // name.
    std::string folder(1199, 'f');
    EXPECT_FALSE(ens_machine_journal_path(folder.c_str(), 77, "MM IV", out, sizeof out));
}

}  // namespace
}  // namespace brisel::ensemble
