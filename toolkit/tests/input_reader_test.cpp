// The reader thread: flags, trimming, splitting, the end of input, "quit" and a full queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "toolkit/input_reader.h"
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

// A "go" sets the flags when the main takes it, not when the reader reads it.
TEST_F(InputReader, GoInfiniteIsTrimmedAndSetsTheFlagsWhenTheMainTakesIt) {
    unit->stop_flag = 1;
    unit->stop_or_quit_flag = 1;
    send("  go infinite \r\n");
    unit->input_queue_pop();
    EXPECT_STREQ(unit->command, "go infinite");
    expect_flags(0, 1, 0);
}

TEST_F(InputReader, GoWithoutInfiniteClearsTheInfiniteFlag) {
    send("go infinite\n");
    unit->input_queue_pop();
    EXPECT_STREQ(unit->command, "go infinite");
    send("go movetime 500\n");
    unit->input_queue_pop();
    EXPECT_STREQ(unit->command, "go movetime 500");
    expect_flags(0, 0, 0);
}

// "go" is the line's first word, as the main reads it: "gox" is no "go" and touches no flag.
TEST_F(InputReader, OnlyAGoWordMakesAGo) {
    unit->stop_flag = 1;
    send("gox\n");
    unit->input_queue_pop();
    EXPECT_STREQ(unit->command, "gox");
    EXPECT_EQ(unit->stop_flag.load(), 1);
    EXPECT_EQ(unit->go_lines_queued.load(), 0);
}

// A GUI that moves during an analysis sends "stop", the new position and a new "go" at
// once: the reader reads all three before the main has seen the "stop". That "stop" still
// stops the search the main is serving (and releases its held answer), and only that one:
// the new "go" starts with the flags clear and its own go-infinite flag.
TEST_F(InputReader, StopFollowedAtOnceByAGoStillStopsTheSearchBeforeIt) {
    struct Case {
        const char* running;
        const char* next;
    };
    const Case cases[] = {
        {"go infinite", "go movetime 300"},
        {"go movetime 100000", "go infinite"},
        {"go infinite", "go infinite"},
    };
    std::int64_t pushed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + ", then " + c.next);
        send(std::string(c.running) + "\n");
        unit->input_queue_pop();
        ASSERT_STREQ(unit->command, c.running);
        send(std::string("stop\nposition startpos moves e2e4\n") + c.next + "\n");
        pushed += 4;
        for (int i = 0; i < 2000 && unit->lines_pushed.load() < pushed; ++i) platform::sleep_ms(5);
        ASSERT_EQ(unit->lines_pushed.load(), pushed);
        EXPECT_EQ(unit->stop_flag.load(), 1);
        // Without the "stop" seen the answer would wait for ever: the test stops here.
        ASSERT_EQ(unit->stop_or_quit_flag.load(), 1);
        unit->uci_send("bestmove %s", "e2e4");
        EXPECT_EQ(output_line(), "bestmove e2e4\n");
        for (const char* line : {"stop", "position startpos moves e2e4"}) {
            unit->input_queue_pop();
            EXPECT_STREQ(unit->command, line);
        }
        unit->input_queue_pop();
        EXPECT_STREQ(unit->command, c.next);
        expect_flags(0, std::strstr(c.next, "infinite") != nullptr ? 1 : 0, 0);
        send("stop\n");
        pushed += 1;
        unit->input_queue_pop();
        EXPECT_STREQ(unit->command, "stop");
        expect_flags(1, std::strstr(c.next, "infinite") != nullptr ? 1 : 0, 1);
        unit->uci_send("bestmove %s", "e7e5");
        EXPECT_EQ(output_line(), "bestmove e7e5\n");
        EXPECT_FALSE(unit->search_running());
    }
}

// A "stop" read before the main takes the "go" it follows stops that "go" as soon as it is
// taken; a "stop" read before a "go" does not.
TEST_F(InputReader, StopReadAfterAQueuedGoStopsItWhenTaken) {
    send("stop\ngo depth 5\nstop\ngo depth 6\n");
    for (int i = 0; i < 2000 && unit->lines_pushed.load() < 4; ++i) platform::sleep_ms(5);
    ASSERT_EQ(unit->lines_pushed.load(), 4);
    const std::pair<const char*, int> expected[] = {{"stop", 1}, {"go depth 5", 1}, {"stop", 1}, {"go depth 6", 0}};
    for (const auto& [line, stop] : expected) {
        unit->input_queue_pop();
        EXPECT_STREQ(unit->command, line);
        EXPECT_EQ(unit->stop_flag.load(), stop) << line;
        EXPECT_EQ(unit->stop_or_quit_flag.load(), stop) << line;
    }
}

TEST_F(InputReader, StopSetsBothStopFlagsAndIsQueued) {
    send(" stop\n");
    EXPECT_EQ(next_line(), "stop");
    expect_flags(1, 0, 1);
}

// "stop" is read by its first word, as the main reads a command and as the ensemble's
// reader reads it: words after it ("stop now", "stop" and a tab and a word) leave it a stop.
// The line is queued as it came (trimmed); a word that merely begins with the letters is
// no stop.
TEST_F(InputReader, StopIsReadByItsFirstWord) {
    struct Case {
        const char* sent;
        const char* queued;
        int stop;
    };
    const Case cases[] = {
        {"stop now\n", "stop now", 1},
        {"stop\t1\n", "stop\t1", 1},
        {" \tstop \t now \r\n", "stop \t now", 1},
        {"stopper\n", "stopper", 0},
        {"stop-now\n", "stop-now", 0},
    };
    for (const Case& c : cases) {
        unit->stop_flag = 0;
        unit->stop_or_quit_flag = 0;
        send(c.sent);
        EXPECT_EQ(next_line(), c.queued);
        EXPECT_EQ(unit->stop_flag.load(), c.stop) << c.queued;
        EXPECT_EQ(unit->stop_or_quit_flag.load(), c.stop) << c.queued;
    }
}

// A line holding a NUL byte is discarded whole, as an over-long one is: what it says up to
// the NUL is not what was sent, and what follows never runs as a line of its own. The
// sender is told at once, with the line's length and the NUL's place. A "position" leaves
// its mark (the main refuses it), a "go" is answered "bestmove 0000" in its place; a
// "stop" before its NUL is no stop either.
TEST_F(InputReader, LinesHoldingANulByteAreDiscardedWhole) {
    struct Case {
        std::string line;
        bool position;       // the main takes a discarded "position" in its place
        const char* answer;  // what the main sends on taking it, or null for nothing
    };
    const Case cases[] = {
        {std::string("isready") + '\0' + "go depth 1", false, nullptr},
        {std::string("stop") + '\0', false, nullptr},
        {std::string("position startpos moves e2e4") + '\0' + " e7e5", true, nullptr},
        {std::string(" go movetime 100") + '\0' + " depth 1", false, "bestmove 0000\n"},
        {std::string(1, '\0') + "position startpos", false, nullptr},
    };
    for (const Case& c : cases) {
        const std::size_t nul_at = c.line.find('\0') + 1;
        SCOPED_TRACE(c.line.substr(0, nul_at - 1));
        send(c.line + "\nucinewgame\n");
        if (c.position) {
            unit->input_queue_pop();
            ASSERT_STREQ(unit->command, "position");
            EXPECT_EQ(unit->discarded_position_length, c.line.size());
            EXPECT_EQ(unit->discarded_position_nul_at, nul_at);
        }
        // Taken only once the reader has told of the line before it.
        unit->input_queue_pop();
        ASSERT_STREQ(unit->command, "ucinewgame");
        EXPECT_EQ(unit->discarded_position_length, 0u);
        EXPECT_EQ(output_line(), "info string ligne recue de " + std::to_string(c.line.size()) +
                                     " caracteres avec un octet nul (caractere " + std::to_string(nul_at) +
                                     ") : ignoree entiere\n");
        if (c.answer != nullptr) {
            EXPECT_EQ(output_line(), c.answer);
        }
        EXPECT_EQ(unit->stop_flag.load(), 0);
        EXPECT_FALSE(unit->search_running());
        EXPECT_TRUE(queue_is_empty_for(50));
    }
}

// "quit" is the line's first word, as the main reads it: "quit" with words after it is a
// "quit" (the main that takes it and joins the reader finds it ended), "quitter" is not.
TEST_F(InputReader, QuitFollowedByWordsIsAQuit) {
    send("quitter\n");
    // Taken as the main takes it: the reader waits for the main to take the "quit", and
    // ends the whole process when it does not.
    unit->input_queue_pop();
    EXPECT_STREQ(unit->command, "quitter");
    expect_flags(0, 0, 0);
    send("quit now\n");
    unit->input_queue_pop();
    EXPECT_STREQ(unit->command, "quit now");
    EXPECT_EQ(unit->stop_or_quit_flag.load(), 1);
    EXPECT_EQ(unit->stop_flag.load(), 1);
    // A reader that took it for an ordinary line would wait for input for ever.
    if (unit->stop_flag.load() == 0) close_input();
    unit->input_reader_join();
    reader_started = false;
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

// A line longer than the reader's buffer is discarded whole, up to its end, so that no
// tail of it runs as a command, and the sender is told so at once, with an "info string";
// a line that just fits arrives.
TEST_F(InputReader, OverLongLinesAreDiscardedWholeAndTheNextLineArrives) {
    struct Case {
        std::string line;
        bool kept;
    };
    const Case cases[] = {
        {std::string(8191, 'a'), true},
        {std::string(8192, 'b'), false},
        {std::string(8191, 'c') + "quit", false},
        {std::string(10000, 'd'), false},
        {std::string(20000, 'e') + " stop", false},
        // A NUL byte counts as a character: the line is still too long, and no tail of it
        // runs as a command.
        {std::string("isready") + '\0' + std::string(8200, ' ') + "go depth 1", false},
        // One that fits is discarded all the same, for its NUL byte.
        {std::string(100, 'f') + '\0' + std::string(8090, 'g'), false},
    };
    std::vector<std::string> discards;
    for (const Case& c : cases) {
        send(c.line + "\nisready\n");
        if (c.kept) {
            EXPECT_EQ(next_line(), c.line);
        }
        // The reader has told of a discarded line before it queues the next one.
        ASSERT_EQ(next_line(), "isready") << c.line.size();
        if (!c.kept) {
            const std::string why = c.line.size() > 8191 ? " caracteres (plus de 8191)"
                                                         : " caracteres avec un octet nul (caractere 101)";
            const std::string text = "ligne recue de " + std::to_string(c.line.size()) + why + " : ignoree entiere";
            EXPECT_EQ(output_line(), "info string " + text + "\n");
            discards.push_back(text);
            discards.push_back("> info string " + text);
        }
    }
    EXPECT_TRUE(queue_is_empty_for(50));
    EXPECT_EQ(unit->stop_flag.load(), 0);
    EXPECT_EQ(journal_texts(), discards);
}

// A discarded "position" reaches the main in its place, as "position" with its length, so
// that the main refuses it instead of keeping the position before. A discarded "go" is
// answered in its place with "bestmove 0000" (its limits are unknown), so that its sender
// does not wait for ever, and the main goes on to the next line. Other discarded lines
// leave no trace in the queue.
TEST_F(InputReader, DiscardedPositionAndGoArePoppedInTheirPlace) {
    const std::string position = "  position startpos moves" + std::string(9000, ' ') + "e2e4";
    const std::string go = "\tgo movetime 100" + std::string(9000, ' ') + "depth 3";
    const std::string other = "positions" + std::string(9000, 'x');
    const std::string gone = "gone" + std::string(9000, 'x');
    send("uci\n" + position + "\n" + other + "\n" + go + "\n" + gone + "\nucinewgame\n");
    auto info = [](const std::string& line) {
        return "info string ligne recue de " + std::to_string(line.size()) +
               " caracteres (plus de 8191) : ignoree entiere\n";
    };
    for (const std::string* line : {&position, &other, &go, &gone}) EXPECT_EQ(output_line(), info(*line));
    const std::pair<const char*, std::size_t> expected[] = {
        {"uci", 0}, {"position", position.size()}, {"ucinewgame", 0}};
    for (const auto& e : expected) {
        unit->input_queue_pop();
        EXPECT_STREQ(unit->command, e.first);
        EXPECT_EQ(unit->discarded_position_length, e.second) << e.first;
    }
    // Taking "ucinewgame" answered the "go" before it, once.
    EXPECT_EQ(output_line(), "bestmove 0000\n");
    EXPECT_FALSE(unit->search_running());
    EXPECT_TRUE(queue_is_empty_for(50));
    // The reader's lines and the main's take different threads' turns.
    std::vector<std::string> texts = journal_texts();
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> reader;
    for (const std::string* line : {&position, &other, &go, &gone}) {
        const std::string text = info(*line).substr(12, info(*line).size() - 13);
        reader.push_back(text);
        reader.push_back("> info string " + text);
    }
    std::vector<std::string> want = {"< go (ligne de 9023 caracteres, ignoree)",
                                     "< position (ligne de 9029 caracteres, ignoree)",
                                     "< uci",
                                     "< ucinewgame",
                                     "> bestmove 0000"};
    want.insert(want.end(), reader.begin(), reader.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(texts, want);
}

// The marks that stand for discarded lines, and lines that are none.
TEST(DiscardedLineMark, RoundTripsAndIsNeverAReceivedLine) {
    using toolkit::DiscardedCommand;
    struct Case {
        const char* start;
        DiscardedCommand command;
    };
    const Case cases[] = {
        {"position startpos", DiscardedCommand::position}, {" \t position", DiscardedCommand::position},
        {"go infinite", DiscardedCommand::go},             {"go", DiscardedCommand::go},
        {"\tgo\tmovetime", DiscardedCommand::go},          {"gox", DiscardedCommand::other},
        {"positions", DiscardedCommand::other},            {"setoption name go", DiscardedCommand::other},
        {"", DiscardedCommand::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toolkit::discarded_line_command(c.start), c.command) << c.start;
        if (c.command == DiscardedCommand::other) continue;
        for (const unsigned long long nul_at : {0ull, 123456789012ull}) {
            char mark[toolkit::discarded_line_mark_room];
            toolkit::discarded_line_mark({c.command, 123456789012ull, nul_at}, mark);
            const toolkit::DiscardedMark read = toolkit::discarded_line_of_mark(mark);
            EXPECT_EQ(read.command, c.command) << c.start;
            EXPECT_EQ(read.length, 123456789012ull);
            EXPECT_EQ(read.nul_at, nul_at);
        }
    }
    for (const char* line : {"", "go", "position startpos", "\n", "\nx12", "\ng", "\np0"}) {
        const toolkit::DiscardedMark read = toolkit::discarded_line_of_mark(line);
        EXPECT_EQ(read.command, DiscardedCommand::other) << line;
        EXPECT_EQ(read.length, 0u);
    }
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

// While the main thread is busy, more lines arrive than the ring holds: none is lost or
// reordered (the backlog holds them), and a "stop" among them still sets the flags.
TEST_F(InputReader, FullQueueHoldsEveryLineInOrderAndStillSeesStop) {
    send("go infinite\n");
    for (int i = 1; i < 600; ++i) send("ligne " + std::to_string(i) + "\n");
    send("stop\n");
    send("position startpos\n");
    for (int tries = 0; tries < 1000 && unit->stop_flag.load() == 0; ++tries) platform::sleep_ms(5);
    EXPECT_EQ(unit->stop_flag.load(), 1);
    EXPECT_EQ(unit->stop_or_quit_flag.load(), 1);
    EXPECT_EQ(next_line(), "go infinite");
    for (int i = 1; i < 600; ++i) ASSERT_EQ(next_line(), "ligne " + std::to_string(i));
    EXPECT_EQ(next_line(), "stop");
    EXPECT_EQ(next_line(), "position startpos");
    EXPECT_TRUE(queue_is_empty_for(50));
    EXPECT_TRUE(journal_texts().empty());
}

// Only a backlog at its bound refuses a line, visibly: a journal line and an info string.
TEST(InputQueueBacklog, RefusesOnlyPastItsBoundAndKeepsOrder) {
    auto queue = std::make_unique<toolkit::InputQueue>();
    const int total = toolkit::input_queue_slots + static_cast<int>(toolkit::LineBacklog::max_lines);
    for (int i = 0; i < total; ++i) ASSERT_EQ(queue->try_push(std::to_string(i).c_str()), 1) << i;
    EXPECT_EQ(queue->try_push("de trop"), 0);
    char line[toolkit::input_line_room];
    for (int i = 0; i < total; ++i) {
        ASSERT_EQ(queue->take_within(line, 1000), 1);
        ASSERT_EQ(std::string(line), std::to_string(i));
    }
    EXPECT_EQ(queue->take_within(line, 10), 0);
    EXPECT_EQ(queue->try_push("encore"), 1);
}

TEST_F(UnitFixture, RefusedLineIsJournalledAndReportedOnTheOutput) {
    start("input_refused_journal.txt", false);
    for (std::size_t i = 0; i < toolkit::input_queue_slots + toolkit::LineBacklog::max_lines; ++i)
        ASSERT_EQ(unit->queue.try_push("x"), 1);
    EXPECT_EQ(unit->input_queue_push("go movetime 10"), 0);
    EXPECT_EQ(output_line(), "info string file d'entree pleine : ligne refusee : go movetime 10\n");
    std::vector<std::string> texts = journal_texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "file d'entree pleine (256 lignes et 65536 en attente) : ligne refusee : go movetime 10");
}

// During a search the reader answers "isready" itself, at once; the main never sees it.
// After the "bestmove" an "isready" goes to the main again.
TEST_F(InputReader, IsreadyDuringASearchIsAnsweredByTheReader) {
    send("go infinite\n");
    EXPECT_EQ(next_line(), "go infinite");
    EXPECT_TRUE(unit->search_running());
    send("isready\n");
    EXPECT_EQ(output_line(), "readyok\n");
    send("stop\n");
    EXPECT_EQ(next_line(), "stop");
    unit->uci_send("bestmove %s", "e2e4");
    EXPECT_EQ(output_line(), "bestmove e2e4\n");
    EXPECT_FALSE(unit->search_running());
    send("isready\n");
    EXPECT_EQ(next_line(), "isready");
    // A "go" queued behind others counts as a search already; "gox" is no command.
    send("gox\nisready\n");
    EXPECT_EQ(next_line(), "gox");
    EXPECT_EQ(next_line(), "isready");
}

// At the end of the input the final "quit" waits for room, so the main always gets it.
TEST_F(InputReader, FullQueueStillDeliversTheFinalQuit) {
    for (int i = 0; i < 256; ++i) send("ligne " + std::to_string(i) + "\n");
    close_input();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(next_line(), "ligne " + std::to_string(i));
    EXPECT_EQ(next_line(), "quit");
}

// A main that takes the "quit" and returns from its loop joins the reader, which has
// ended by then: the process is not ended under it.
TEST_F(InputReader, QuitTakenByTheMainLetsTheReaderEnd) {
    send("isready\nquit\n");
    unit->input_queue_pop();
    EXPECT_STREQ(unit->command, "isready");
    unit->input_queue_pop();
    EXPECT_STREQ(unit->command, "quit");
    EXPECT_EQ(unit->stop_flag.load(), 1);
    unit->input_reader_join();
    reader_started = false;
}

class InputReaderDeathTest : public UnitFixture {};

// "quit" stops a running search at once and is queued behind the lines before it: the
// main answers them, then ends the process on the "quit" (here with status 7).
TEST_F(InputReaderDeathTest, QuitIsQueuedBehindTheLinesBeforeIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start("reader_quit_journal.txt", false);
    EXPECT_EXIT(
        {
            unit->input_queue_init();
            send("go infinite\nisready\nquit\n");
            unit->input_queue_pop();  // go infinite
            while (unit->stop_flag.load() == 0) platform::sleep_ms(1);
            unit->uci_send("bestmove %s", "e2e4");
            for (;;) {
                unit->input_queue_pop();
                if (std::strcmp(unit->command, "quit") == 0) platform::quit_process(7);
            }
        },
        ::testing::ExitedWithCode(7), "");
    // The reader's lines and the main's interleave in any order; the last is the main's.
    std::vector<std::string> texts = journal_texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "< quit");
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"< go infinite", "< isready", "< quit", "> bestmove e2e4",
                                               "> readyok"}));
}

// A main that takes no line for about a second after "quit" is not waited for: the reader
// ends the process with status 0.
TEST_F(InputReaderDeathTest, StuckMainIsEndedByTheReader) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start("reader_stuck_journal.txt", false);
    EXPECT_EXIT(
        {
            unit->input_queue_init();
            send("isready\nquit\n");
            unit->input_queue_pop();
            for (;;) platform::sleep_ms(100);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(journal_texts(),
              (std::vector<std::string>{
                  "< isready", "quit : le fil principal ne l'a pas atteint en 1000 ms, fin du processus"}));
}

}  // namespace
