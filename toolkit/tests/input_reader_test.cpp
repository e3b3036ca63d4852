// The reader thread: flags, trimming, splitting, the end of input, "quit" and a full queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "toolkit/tests/unit_fixture.h"

namespace {

class InputReader : public UnitFixture {
  protected:
    void SetUp() override { start("input_reader_journal.txt"); }

    void expect_flags(int stop, int infinite, int stop_or_quit) {
        EXPECT_EQ(unit->stop_flag.load(), stop);
        EXPECT_EQ(unit->go_infinite_flag.load(), infinite);
        EXPECT_EQ(unit->stop_or_quit_flag.load(), stop_or_quit);
    }
};

TEST_F(InputReader, GoInfiniteIsTrimmedAndSetsTheFlagsBeforeItIsQueued) {
    unit->stop_flag = 1;
    unit->stop_or_quit_flag = 1;
    send("  go infinite \r\n");
    EXPECT_EQ(next_line(), "go infinite");
    expect_flags(0, 1, 0);
}

TEST_F(InputReader, GoWithoutInfiniteClearsTheInfiniteFlag) {
    send("go infinite\n");
    EXPECT_EQ(next_line(), "go infinite");
    send("go movetime 500\n");
    EXPECT_EQ(next_line(), "go movetime 500");
    expect_flags(0, 0, 0);
}

TEST_F(InputReader, OnlyTheFirstTwoCharactersMakeAGo) {
    unit->stop_flag = 1;
    send("gox\n");
    EXPECT_EQ(next_line(), "gox");
    EXPECT_EQ(unit->stop_flag.load(), 0);
}

TEST_F(InputReader, StopSetsBothStopFlagsAndIsQueued) {
    send(" stop\n");
    EXPECT_EQ(next_line(), "stop");
    expect_flags(1, 0, 1);
}

TEST_F(InputReader, StopNowIsQueuedUnchangedAndSetsNoFlag) {
    send("stop now\n");
    EXPECT_EQ(next_line(), "stop now");
    expect_flags(0, 0, 0);
}

TEST_F(InputReader, EmptyAndBlankLinesAreQueuedAsEmptyTexts) {
    send("\n   \t\r\n");
    EXPECT_EQ(next_line(), "");
    EXPECT_EQ(next_line(), "");
}

TEST_F(InputReader, EndOfInputSetsBothStopFlagsAndQueuesQuit) {
    send("isready\n");
    close_input();
    EXPECT_EQ(next_line(), "isready");
    EXPECT_EQ(next_line(), "quit");
    unit->input_reader_join();
    reader_started = false;
    expect_flags(1, 0, 1);
}

TEST_F(InputReader, NonAsciiBytesPassUnchanged) {
    send("position \xe9\xff\x80 fen\n");
    EXPECT_EQ(next_line(), "position \xe9\xff\x80 fen");
}

// A line longer than the reader's buffer arrives as several lines, with a journal line
// for each cut.
TEST_F(InputReader, TenThousandCharacterLineArrivesAsTwoLines) {
    send(std::string(10000, 'a') + "\n");
    EXPECT_EQ(next_line(), std::string(8191, 'a'));
    EXPECT_EQ(next_line(), std::string(1809, 'a'));
    std::vector<std::string> texts = journal_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "ligne recue de plus de 8191 caracteres : coupee, la suite arrive comme ligne suivante");
}

TEST_F(InputReader, TwentyThousandCharacterLineStaysWithinTheSlots) {
    std::string line = "position startpos moves";
    while (line.size() < 20000) line += " e2e4";
    send(line + "\n");
    std::string received;
    for (int i = 0; i < 3; ++i) {
        std::string piece = next_line();
        EXPECT_LE(piece.size(), 8191u);
        received += piece;
    }
    EXPECT_TRUE(queue_is_empty_for(50));
    EXPECT_GT(received.size(), 19990u);
    EXPECT_EQ(journal_texts().size(), 2u);
}

// A game longer than any record (1,250 moves) still fits one input line and arrives whole;
// keeping at most what the record holds is the main's business.
TEST_F(InputReader, PositionWithMoreThan1200MovesArrivesWhole) {
    std::string line = "position startpos moves";
    const char* shuffle[4] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    for (int i = 0; i < 1250; ++i) line += shuffle[i % 4];
    ASSERT_LT(line.size(), 8191u);
    send(line + "\n");
    EXPECT_EQ(next_line(), line);
    EXPECT_TRUE(journal_texts().empty());
}

TEST_F(InputReader, PopJournalsEachLineOnceInOrder) {
    send("uci\nisready\nposition startpos moves e2e4\n");
    for (const char* expected : {"uci", "isready", "position startpos moves e2e4"}) {
        unit->input_queue_pop();
        EXPECT_STREQ(unit->command, expected);
    }
    EXPECT_EQ(journal_texts(),
              (std::vector<std::string>{"< uci", "< isready", "< position startpos moves e2e4"}));
}

// While the main thread is busy, more lines arrive than the queue holds: the first 256
// stay in order, none is overwritten, each of the others is dropped with a journal line,
// and a "stop" among them still sets the flags.
TEST_F(InputReader, FullQueueDropsNewLinesWithAJournalLineAndKeepsTheOthers) {
    send("go infinite\n");
    for (int i = 1; i < 300; ++i) send("ligne " + std::to_string(i) + "\n");
    send("stop\n");
    send("isready\n");
    // Wait until the reader has read everything: it journals one drop per extra line.
    for (int tries = 0; tries < 1000 && journal_texts().size() < 46; ++tries) platform::sleep_ms(5);
    EXPECT_EQ(unit->stop_flag.load(), 1);
    EXPECT_EQ(unit->stop_or_quit_flag.load(), 1);
    std::vector<std::string> texts = journal_texts();
    ASSERT_EQ(texts.size(), 46u);  // lines 256 to 299, stop and isready
    EXPECT_EQ(texts.front(), "file d'entree pleine (256 lignes) : ligne perdue : ligne 256");
    EXPECT_EQ(texts.back(), "file d'entree pleine (256 lignes) : ligne perdue : isready");
    EXPECT_EQ(next_line(), "go infinite");
    for (int i = 1; i < 256; ++i) ASSERT_EQ(next_line(), "ligne " + std::to_string(i));
    EXPECT_TRUE(queue_is_empty_for(50));
    send("isready\n");
    EXPECT_EQ(next_line(), "isready");
}

// At the end of the input the final "quit" waits for room, so the main always gets it.
TEST_F(InputReader, FullQueueStillDeliversTheFinalQuit) {
    for (int i = 0; i < 256; ++i) send("ligne " + std::to_string(i) + "\n");
    close_input();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(next_line(), "ligne " + std::to_string(i));
    EXPECT_EQ(next_line(), "quit");
}

class InputReaderDeathTest : public UnitFixture {};

// "quit" journals "< quit" and ends the process with status 0 from the reader thread,
// while the main thread waits on the queue; it is never queued.
TEST_F(InputReaderDeathTest, QuitEndsTheProcessWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start("reader_quit_journal.txt", false);
    EXPECT_EXIT(
        {
            unit->input_queue_init();
            send("quit\n");
            for (;;) {
                unit->input_queue_pop();
                if (std::strcmp(unit->command, "quit") == 0) platform::quit_process(3);
            }
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(journal_texts(), (std::vector<std::string>{"< quit"}));
}

}  // namespace
