// The line ring between a reader thread and the main thread, and the wait for one answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ensemble/ensemble.h"
#include "ensemble/line_queue.h"
#include "ensemble/machine_link.h"

namespace brisel::ensemble {
namespace {

TEST(LineQueue, KeepsOrderCutsLongLinesAndRefusesWhenFull) {
    auto q = std::make_unique<LineQueue>();
    char out[LineQueue::kLineRoom];
    EXPECT_FALSE(q->pop(out));
    std::string long_line(9000, 'a');
    ASSERT_TRUE(q->try_push(long_line.c_str()));
    ASSERT_TRUE(q->pop(out));
    // A line too long is cut, not refused: 9000 characters come back as 8191, which leaves a byte
    // for the terminator.
    EXPECT_EQ(std::string(out).size(), 8191u);
    for (int i = 0; i < 511; ++i) ASSERT_TRUE(q->try_push(std::to_string(i).c_str())) << i;
    EXPECT_FALSE(q->try_push("one too many"));  // 511 unread lines: the ring is full
    // Held lines follow the ring's in order, and no plain push overtakes them.
    for (int i = 511; i < 700; ++i) ASSERT_TRUE(push_line(*q, std::to_string(i).c_str(), FullQueue::hold));
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(q->pop(out));
        EXPECT_EQ(std::string(out), std::to_string(i));
    }
    // 600 lines are still unread, held ones among them; accepting this one now could put it ahead
    // of them.
    EXPECT_FALSE(q->try_push("overtakes"));
    for (int i = 100; i < 700; ++i) {
        ASSERT_TRUE(q->pop(out));
        EXPECT_EQ(std::string(out), std::to_string(i));
    }
    EXPECT_TRUE(q->empty());
    // With the held lines drained, a plain push is accepted again.
    EXPECT_TRUE(q->try_push("after"));
}

// The fixture owns the queue and the entry only points to it. Tests queue their lines before
// waiting, so no reader thread is needed.
class WaitLine : public ::testing::Test {
  protected:
    std::unique_ptr<LineQueue> queue = std::make_unique<LineQueue>();
    MachineEntry entry;
    char line[LineQueue::kLineRoom] = {};
    void SetUp() override { entry.queue = queue.get(); }
};

TEST_F(WaitLine, DropsTheLinesBeforeTheAnswer) {
    for (const char* l : {"id name X", "id author Y", "option name Vitesse type spin", "uciok"})
        queue->try_push(l);
    // The deadline is an instant on the ens_now clock, not a duration.
    EXPECT_EQ(ens_machine_wait_line(entry, "uciok", ens_now() + 1.0, line), 1);
    EXPECT_STREQ(line, "uciok");
    EXPECT_TRUE(queue->empty());
}

TEST_F(WaitLine, CountsALateBestmoveOnTheWay) {
    // One "bestmove" is still owed; the wait for "readyok" passes over it and must bring the count
    // to 0.
    entry.pending = 1;
    queue->try_push("bestmove e2e4");
    queue->try_push("readyok");
    EXPECT_EQ(ens_machine_wait_line(entry, "readyok", ens_now() + 1.0, line), 1);
    EXPECT_EQ(entry.pending, 0);
}

TEST_F(WaitLine, APastDeadlineStillFindsAQueuedAnswer) {
    queue->try_push("readyok");
    EXPECT_EQ(ens_machine_wait_line(entry, "readyok", ens_now() - 5.0, line), 1);
    // The first call consumed the only line, so with the deadline past this one returns 0.
    EXPECT_EQ(ens_machine_wait_line(entry, "readyok", ens_now() - 5.0, line), 0);
}

}  // namespace
}  // namespace brisel::ensemble
