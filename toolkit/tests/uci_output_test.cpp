// uci_send: the line, its journal line, and the "bestmove" hold after "go infinite".
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/threads.h"
#include "toolkit/tests/unit_fixture.h"

namespace {

class UciOutput : public UnitFixture {
  protected:
    // No reader thread is started, so the tests raise the flags themselves; the last test starts
    // the reader on its own.
    void SetUp() override { start("uci_output_journal.txt", false); }
};

TEST_F(UciOutput, WritesTheLineAndJournalsIt) {
    unit->uci_send("info depth 0 score cp 0 time %d", 250);
    EXPECT_EQ(output_line(), "info depth 0 score cp 0 time 250\n");
    EXPECT_EQ(journal_texts(), (std::vector<std::string>{"> info depth 0 score cp 0 time 250"}));
}

TEST_F(UciOutput, LongLineIsCutTo2047Characters) {
    std::string text(3000, 'i');
    unit->uci_send("%s", text.c_str());
    // The newline is added after the text has been cut to the buffer, so even a cut line ends
    // properly.
    EXPECT_EQ(output_line(), std::string(2047, 'i') + "\n");
}

TEST_F(UciOutput, WithoutStreamOnlyJournals) {
    std::fclose(unit->streams.machine_out);
    // The pointer must be null after the close: uci_send then skips the stream, and TearDown does
    // not close it a second time.
    unit->streams.machine_out = nullptr;
    unit->uci_send("readyok");
    EXPECT_EQ(journal_texts(), (std::vector<std::string>{"> readyok"}));
}

struct Sender {
    toolkit::FrontEndUnit* unit;
    // Atomic because the test thread reads it while the sending thread may be writing it.
    std::atomic<bool> returned{false};
};

unsigned send_bestmove(void* argument) {
    auto* sender = static_cast<Sender*>(argument);
    sender->unit->uci_send("bestmove %s", "e2e4");
    sender->returned = true;
    return 0;
}

TEST_F(UciOutput, BestmoveAfterGoInfiniteWaitsForStopThenClearsTheFlag) {
    // Set before the thread starts, since uci_send looks at this flag once, on entry.
    unit->go_infinite_flag = 1;
    Sender sender{unit.get()};
    platform::ThreadHandle thread = platform::thread_start(send_bestmove, &sender);
    // Covers many of the 5 ms polls in uci_send. A slow machine cannot make the check below fail,
    // as a late sender has not returned either.
    platform::sleep_ms(100);
    EXPECT_FALSE(sender.returned.load()) << "bestmove left before stop";
    // Must come before the join, which would otherwise wait forever on the polling sender.
    unit->stop_or_quit_flag = 1;
    platform::thread_join(thread);
    EXPECT_TRUE(sender.returned.load());
    EXPECT_EQ(unit->go_infinite_flag.load(), 0);
    EXPECT_EQ(output_line(), "bestmove e2e4\n");
}

// The hold looks at the format, not at the formatted text.
TEST_F(UciOutput, BestmoveThroughPlainFormatIsNotHeld) {
    unit->go_infinite_flag = 1;
    // The format is "%s", so the call returns although no stop is set, and the flag stays 1.
    unit->uci_send("%s", "bestmove e2e4");
    EXPECT_EQ(output_line(), "bestmove e2e4\n");
    EXPECT_EQ(unit->go_infinite_flag.load(), 1);
}

TEST_F(UciOutput, BestmoveWithStopAlreadySeenLeavesAtOnce) {
    unit->go_infinite_flag = 1;
    unit->stop_or_quit_flag = 1;
    unit->uci_send("bestmove %s", "d2d4");
    EXPECT_EQ(output_line(), "bestmove d2d4\n");
    // The wait loop is skipped, but the flag is still cleared, so the next bestmove is not held.
    EXPECT_EQ(unit->go_infinite_flag.load(), 0);
}

TEST_F(UciOutput, BestmoveWithoutInfiniteLeavesAtOnce) {
    unit->uci_send("bestmove %s", "g1f3");
    EXPECT_EQ(output_line(), "bestmove g1f3\n");
}

// The whole road through the reader: "go infinite" arms the hold, "stop" releases it.
TEST_F(UciOutput, StopThroughTheReaderReleasesTheHeldBestmove) {
    ASSERT_EQ(unit->input_queue_init(), 1);
    // Tells TearDown to drain the queue and join the reader, which start() was told not to launch.
    reader_started = true;
    send("go infinite\n");
    unit->input_queue_pop();
    ASSERT_STREQ(unit->command, "go infinite");
    Sender sender{unit.get()};
    platform::ThreadHandle thread = platform::thread_start(send_bestmove, &sender);
    platform::sleep_ms(50);
    EXPECT_FALSE(sender.returned.load());
    send("stop\n");
    // The join returns before "stop" is popped: the release comes from the reader, not from
    // whoever takes the commands.
    platform::thread_join(thread);
    EXPECT_EQ(output_line(), "bestmove e2e4\n");
    unit->input_queue_pop();
    EXPECT_STREQ(unit->command, "stop");
}

}  // namespace
