/*
 * Checks that open_regular_file opens ordinary files for reading, writing and appending, and
 * refuses everything else at once with a reason. The first test takes one file through the modes
 * in order, each step relying on what the step before left in it. The second offers paths that are
 * no ordinary file and looks at both the null result and the reported problem.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_view.h"
#include "platform/files.h"
#include "platform/tests/scratch_file.h"

namespace {

// Reads from the current position to the end in blocks of up to 64 bytes; appending by count keeps
// a short last block exact.
std::string read_all(std::FILE* stream) {
    std::string text;
    char buffer[64];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
    return text;
}

TEST(RegularFile, EachModeReadsOrWritesAFile) {
    const std::string path = scratch::path("regular_file_modes.txt");
    std::filesystem::remove(path);
    // Starts at a failure value, so the check below shows that a successful open writes
    // regular_file_ok itself.
    platform::RegularFileProblem problem = platform::regular_file_not_regular;
    std::FILE* out = platform::open_regular_file(path.c_str(), "wb", &problem);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(problem, platform::regular_file_ok);
    std::fputs("abc", out);
    std::fclose(out);
    // The problem pointer may be null when the caller does not want the reason.
    std::FILE* more = platform::open_regular_file(path.c_str(), "ab", nullptr);
    ASSERT_NE(more, nullptr);
    std::fputs("def", more);
    std::fclose(more);
    std::FILE* in = platform::open_regular_file(path.c_str(), "rb", &problem);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(read_all(in), "abcdef");
    std::fclose(in);
    std::FILE* again = platform::open_regular_file(path.c_str(), "wb", nullptr);  // truncates
    ASSERT_NE(again, nullptr);
    std::fclose(again);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    scratch::remove(path);
}

TEST(RegularFile, WhatIsNoFileIsRefusedWithoutWaiting) {
    // Starts at the success value, so the first refusal must overwrite it.
    platform::RegularFileProblem problem = platform::regular_file_ok;
    const std::string missing = scratch::path("regular_file_missing.txt");
    std::filesystem::remove(missing);
    EXPECT_EQ(platform::open_regular_file(missing.c_str(), "rb", &problem), nullptr);
    EXPECT_EQ(problem, platform::regular_file_unopenable);
    EXPECT_EQ(platform::open_regular_file("", "rb", &problem), nullptr);
    EXPECT_EQ(platform::open_regular_file(missing.c_str(), "r+", &problem), nullptr);

    const std::string folder = scratch::path("regular_file_folder");
    std::filesystem::create_directories(folder);
    // The system treats opening a folder differently for reading and for writing; the reason given
    // must be the same for each mode.
    for (const char* mode : {"rb", "wb", "ab"}) {
        EXPECT_EQ(platform::open_regular_file(folder.c_str(), mode, &problem), nullptr) << mode;
        EXPECT_EQ(problem, platform::regular_file_not_regular) << mode;
    }
    std::filesystem::remove(folder);
#ifndef _WIN32
    // A FIFO with nobody at its other end: an ordinary open would wait for ever.
    const std::string fifo = scratch::path("regular_file_fifo");
    std::filesystem::remove(fifo);
    // mkfifo fails when the path exists, so one left by an earlier run is removed first.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Reading would wait for a writer and appending or writing for a reader, so each mode is
    // tried.
    for (const char* mode : {"rb", "wb", "ab"}) {
        EXPECT_EQ(platform::open_regular_file(fifo.c_str(), mode, &problem), nullptr) << mode;
        EXPECT_EQ(problem, platform::regular_file_not_regular) << mode;
    }
    platform::FileView view;  // the mapped view's open does not wait either
    EXPECT_EQ(platform::file_view_open(fifo.c_str(), &view), 0);
    std::filesystem::remove(fifo);
    // A device can be opened without waiting, yet it is no regular file and is refused too.
    EXPECT_EQ(platform::open_regular_file("/dev/null", "rb", &problem), nullptr);
    EXPECT_EQ(problem, platform::regular_file_not_regular);
#endif
}

}  // namespace
