/*
 * Runs serve_handshake on one thread between two pipes: the whole input is written before it
 * starts, and the answers are read only after it returns. Input and answers must therefore each
 * fit in a pipe's buffer, or a write would block with nobody reading.
 */
#include "ensemble/handshake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pipes.h"

namespace {

// Feeds the input through a pipe and collects what the engine answers.
std::vector<std::string> answers_to(const std::string& input) {
    std::FILE* in_reader = nullptr;
    std::FILE* in_writer = nullptr;
    std::FILE* out_reader = nullptr;
    std::FILE* out_writer = nullptr;
    EXPECT_EQ(platform::open_pipe(&in_reader, &in_writer), 1);
    EXPECT_EQ(platform::open_pipe(&out_reader, &out_writer), 1);
    std::fputs(input.c_str(), in_writer);
    // Flushes the text and gives the reader its end of input, which ends a script without "quit".
    std::fclose(in_writer);
    EXPECT_EQ(ensemble::serve_handshake(in_reader, out_writer), 0);
    // Without this close the fgets loop below would never see the end.
    std::fclose(out_writer);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, out_reader) != nullptr) lines.emplace_back(line);
    std::fclose(in_reader);
    std::fclose(out_reader);
    return lines;
}

TEST(Handshake, AnswersUciAndIsreadyAndEndsOnQuit) {
    EXPECT_EQ(answers_to("uci\r\nisready\nquit\nuci\n"),
              (std::vector<std::string>{"id name Quorvelle Brisel RT QZ UCI\n", "uciok\n", "readyok\n"}));
}

TEST(Handshake, IgnoresOtherLinesAndEndsWithTheInput) {
    // No "quit" here: the 0 that answers_to expects comes from the end of input.
    EXPECT_EQ(answers_to("debug on\n\n  isready  \nposition startpos\n"), (std::vector<std::string>{"readyok\n"}));
}

}  // namespace
