#include "platform/crash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/threads.h"
#include "platform/tests/scratch_file.h"

namespace {

// The handler under test writes what it was given as one line into the file named by
// the context, with nothing but the crash-safe calls.
int record_crash(const platform::CrashInfo& crash, void* context) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "code %08X parameters %u kind %u data %llx",
                          static_cast<unsigned>(crash.code), crash.number_parameters,
                          static_cast<unsigned>(crash.information[0]),
                          static_cast<unsigned long long>(crash.information[1]));
    platform::append_line_to_file(static_cast<const char*>(context), line, static_cast<std::size_t>(n));
    return 0;
}

[[gnu::noinline]] void write_to(volatile int* address) { *address = 1; }
// An address no page is mapped at, hidden from the compiler's bounds checks.
volatile int* volatile bad_address = reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(0x48));

TEST(CrashHandlerDeathTest, SeesAWriteAccessViolationAndTheProcessStillEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static std::string file = scratch::path("crash_write.txt");
    scratch::remove(file);
    EXPECT_DEATH(
        {
            platform::stack_guarantee(65536);
            platform::install_crash_handler(record_crash, const_cast<char*>(file.c_str()));
            write_to(bad_address);
        },
        "");
    std::vector<std::string> lines = scratch::lines_of(file);
    ASSERT_EQ(lines.size(), 1u);
#if defined(_WIN32) || (defined(__linux__) && defined(__x86_64__))
    EXPECT_EQ(lines[0], "code C0000005 parameters 2 kind 1 data 48");
#else
    EXPECT_EQ(lines[0].substr(0, 13), "code C0000005");
#endif
    scratch::remove(file);
}

// With the stack guarantee, the handler still runs when a thread's stack overflows.
// Left out under the sanitizers, which watch the stack themselves, and in the Windows
// build, whose test runner (wine) ends an overflowing thread without its handler.
#if !defined(BRISEL_SANITIZED) && !defined(_WIN32)
// Recurses far deeper than any stack allows.
[[gnu::noinline]] int recurse_deeply(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth > (1 << 30)) return frame[0];
    return recurse_deeply(depth + 1) + frame[0];
}

unsigned overflow_the_stack(void* context) {
    platform::stack_guarantee(65536);
    platform::install_crash_handler(record_crash, context);
    return static_cast<unsigned>(recurse_deeply(0));
}

TEST(CrashHandlerDeathTest, RunsWhenAThreadOverflowsItsStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static std::string file = scratch::path("crash_overflow.txt");
    scratch::remove(file);
    EXPECT_DEATH(
        {
            platform::ThreadHandle thread =
                platform::thread_start(overflow_the_stack, const_cast<char*>(file.c_str()), 1u << 20);
            platform::thread_join(thread);
        },
        "");
    std::vector<std::string> lines = scratch::lines_of(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 13), "code C0000005");
    scratch::remove(file);
}
#endif

TEST(Crash, LoadAddressIsKnown) { EXPECT_NE(platform::executable_load_address(), nullptr); }

TEST(Crash, CrashTimeIsAValidTimeOfDay) {
    int hour = -1, minute = -1, second = -1;
    platform::crash_local_time(&hour, &minute, &second);
    EXPECT_TRUE(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second <= 60);
}

struct Appender {
    char letter;
    std::string path;
    int lines;
};

unsigned append_lines(void* argument) {
    const auto* appender = static_cast<const Appender*>(argument);
    std::string line(1900, appender->letter);
    for (int i = 0; i < appender->lines; ++i)
        platform::append_line_to_file(appender->path.c_str(), line.data(), line.size());
    return 0;
}

// Long lines appended by many threads at once each land whole, and none is lost, however
// long a thread waits for its turn.
TEST(AppendLine, LinesOfManyThreadsNeverMixNorGetLost) {
    std::string file = scratch::path("append.txt");
    scratch::remove(file);
    constexpr int kThreads = 8, kLines = 1000;
    std::vector<Appender> appenders;
    for (int i = 0; i < kThreads; ++i) appenders.push_back({static_cast<char>('a' + i), file, kLines});
    std::vector<platform::ThreadHandle> threads;
    for (Appender& appender : appenders) threads.push_back(platform::thread_start(append_lines, &appender));
    for (auto& t : threads) platform::thread_join(t);
    std::vector<std::string> lines = scratch::lines_of(file);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), 1900u);
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos);
    }
    scratch::remove(file);
}

TEST(AppendLine, MissingFolderFails) {
    std::string file = scratch::path("no_such_folder") + "/x.txt";
    EXPECT_EQ(platform::append_line_to_file(file.c_str(), "x", 1), 0);
}

}  // namespace
