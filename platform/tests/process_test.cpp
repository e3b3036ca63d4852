#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/tests/scratch_file.h"

namespace {

TEST(ExecutablePath, NamesThisTestBinary) {
    char path[1100];
    std::size_t n = platform::executable_path(path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, std::strlen(path));
    EXPECT_NE(std::string(path).find("platform_tests"), std::string::npos) << path;
}

TEST(ExecutablePath, RoomTooSmallGivesNothing) {
    char path[4] = "xyz";
    EXPECT_EQ(platform::executable_path(path, sizeof path), 0u);
    EXPECT_STREQ(path, "");
}

TEST(ProcessId, IsPositive) { EXPECT_GT(platform::process_id(), 0); }

TEST(Environment, SetValueIsReadBack) {
    ASSERT_EQ(platform::env_set("BRISEL_PLATFORM_TEST_A", "valeur 1"), 1);
    char value[64];
    EXPECT_EQ(platform::env_get("BRISEL_PLATFORM_TEST_A", value, sizeof value), 8);
    EXPECT_STREQ(value, "valeur 1");
}

// A journal variable that is set but empty means "no journal", one that is unset means
// "the default journal": the two must be told apart.
TEST(Environment, UnsetAndEmptyDiffer) {
    char value[16] = "old";
    EXPECT_EQ(platform::env_get("BRISEL_PLATFORM_TEST_NEVER_SET", value, sizeof value), -1);
    EXPECT_STREQ(value, "");
    ASSERT_EQ(platform::env_set("BRISEL_PLATFORM_TEST_EMPTY", ""), 1);
    std::strcpy(value, "old");
    EXPECT_EQ(platform::env_get("BRISEL_PLATFORM_TEST_EMPTY", value, sizeof value), 0);
    EXPECT_STREQ(value, "");
}

TEST(Environment, LongValueIsCutToTheRoomAndItsLengthTold) {
    std::string long_value(300, 'x');
    ASSERT_EQ(platform::env_set("BRISEL_PLATFORM_TEST_LONG", long_value.c_str()), 1);
    char value[10];
    EXPECT_EQ(platform::env_get("BRISEL_PLATFORM_TEST_LONG", value, sizeof value), 300);
    EXPECT_STREQ(value, "xxxxxxxxx");
}

TEST(MakeFolder, CreatesOnceThenReportsExisting) {
    std::string folder = scratch::path("folder");
    scratch::remove(folder);
    EXPECT_EQ(platform::make_folder(folder.c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(platform::make_folder(folder.c_str()), 0);
    EXPECT_EQ(platform::make_folder((folder + "/missing/child").c_str()), 0);
    scratch::remove(folder);
}

TEST(LocalTime, GivesAValidTimeOfDay) {
    int hour = -1, minute = -1, second = -1;
    platform::local_time(&hour, &minute, &second);
    EXPECT_GE(hour, 0);
    EXPECT_LT(hour, 24);
    EXPECT_GE(minute, 0);
    EXPECT_LT(minute, 60);
    EXPECT_GE(second, 0);
    EXPECT_LE(second, 60);
}

// Armed only in the death test's child, which must end without destroying it.
bool destructor_armed = false;
struct TellsWhenDestroyed {
    ~TellsWhenDestroyed() {
        if (destructor_armed) std::fputs("static destructor ran\n", stderr);
    }
};
TellsWhenDestroyed tells_when_destroyed;

// quit_process flushes buffered output and ends with the status, without static
// destructors.
TEST(QuitProcessDeathTest, FlushesOutputAndSkipsStaticDestructors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static char buffer[256];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            std::fputs("line still buffered\n", stderr);
            destructor_armed = true;
            platform::quit_process(7);
        },
        ::testing::ExitedWithCode(7), "^line still buffered\n$");
}

}  // namespace
