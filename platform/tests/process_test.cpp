#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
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

// Seconds since local midnight by the C library's clock and time zone.
int library_seconds_of_day() {
    const std::time_t now = std::time(nullptr);
    const std::tm* parts = std::localtime(&now);
    return parts->tm_hour * 3600 + parts->tm_min * 60 + parts->tm_sec;
}

TEST(LocalTime, AgreesWithTheCLibrarysLocalTime) {
    // The system's local time and the C library's are read from one clock and one time zone:
    // the platform's reading lies between two library readings taken around it (a second of
    // slack for the rounding of either). A reading that straddles midnight is taken again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int before = library_seconds_of_day();
        int hour = -1, minute = -1, second = -1;
        platform::local_time(&hour, &minute, &second);
        const int after = library_seconds_of_day();
        if (after < before) continue;
        ASSERT_TRUE(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second <= 60);
        const int seconds = hour * 3600 + minute * 60 + second;
        EXPECT_GE(seconds, before - 1) << hour << ":" << minute << ":" << second;
        EXPECT_LE(seconds, after + 1) << hour << ":" << minute << ":" << second;
        return;
    }
    FAIL() << "three readings straddled midnight";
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
