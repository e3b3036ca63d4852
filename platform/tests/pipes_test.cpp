/*
 * Checks that a pipe's two C streams carry lines whole and in order, and that the reader sees the
 * end once the writer is closed, first within one thread and then between two.
 */
#include "platform/pipes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/threads.h"

namespace {

TEST(Pipe, CarriesTextLinesAndEndsWhenTheWriterCloses) {
    std::FILE* reader = nullptr;
    std::FILE* writer = nullptr;
    ASSERT_EQ(platform::open_pipe(&reader, &writer), 1);
    std::fputs("uci\nisready\n", writer);
    // Closing comes before the reads: it flushes the two lines, which fit in the pipe, and lets
    // the third fgets return null instead of waiting.
    std::fclose(writer);
    char line[64];
    ASSERT_NE(std::fgets(line, sizeof line, reader), nullptr);
    EXPECT_STREQ(line, "uci\n");
    ASSERT_NE(std::fgets(line, sizeof line, reader), nullptr);
    EXPECT_STREQ(line, "isready\n");
    EXPECT_EQ(std::fgets(line, sizeof line, reader), nullptr);
    std::fclose(reader);
}

struct Writer {
    std::FILE* stream;
    int lines;
};

unsigned write_lines(void* argument) {
    auto* w = static_cast<Writer*>(argument);
    for (int i = 0; i < w->lines; ++i)
        std::fprintf(w->stream, "info line %05d %s\n", i, std::string(60, 'z').c_str());
    // The thread closes the stream it was lent; that ends the reader's loop.
    std::fclose(w->stream);
    return 0;
}

// Much more than the pipe's room goes through while a thread writes and this one reads.
TEST(Pipe, PassesMoreThanItsRoomBetweenTwoThreadsInOrder) {
    std::FILE* reader = nullptr;
    // Each line has 77 characters with its newline, so 5000 make 385,000.
    Writer writer{nullptr, 5000};
    ASSERT_EQ(platform::open_pipe(&reader, &writer.stream), 1);
    platform::ThreadHandle thread = platform::thread_start(write_lines, &writer);
    char line[256];
    int count = 0;
    while (std::fgets(line, sizeof line, reader) != nullptr) {
        char expected[32];
        // The number expected is the count of lines read so far, so a lost or swapped line fails
        // at once.
        std::snprintf(expected, sizeof expected, "info line %05d ", count);
        ASSERT_EQ(std::strncmp(line, expected, std::strlen(expected)), 0) << line;
        ++count;
    }
    platform::thread_join(thread);
    std::fclose(reader);
    EXPECT_EQ(count, 5000);
}

}  // namespace
