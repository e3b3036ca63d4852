/*
 * Checks the platform's threads, lock, semaphore and counter clock by what they do. Thread entries
 * take an untyped pointer to an object on the test's stack, so each test joins its threads before
 * that object goes away. Results come back through the object or the exit code, and totals are
 * compared after the join, when no thread changes them any more.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform/clock.h"

namespace {

unsigned add_seven(void* argument) {
    int* value = static_cast<int*>(argument);
    *value += 7;
    return 42;
}

TEST(Thread, RunsItsEntryWithTheArgumentAndGivesItsExitCode) {
    int value = 1;
    platform::ThreadHandle thread = platform::thread_start(add_seven, &value);
    ASSERT_NE(thread.value, 0u);
    EXPECT_EQ(platform::thread_join(thread), 42u);
    EXPECT_EQ(value, 8);
}

// Touches most of a 6 MiB frame: only a thread with a stack larger than the systems'
// default stacks survives it.
unsigned use_six_mebibytes(void* argument) {
    constexpr std::size_t size = 6u << 20;
    volatile char frame[size];
    // One write every 4096 bytes reaches the pages along the frame, and volatile keeps the
    // compiler from dropping the writes.
    for (std::size_t i = 0; i < size; i += 4096) frame[i] = static_cast<char>(i);
    *static_cast<int*>(argument) = frame[4096];
    return 1;
}

TEST(Thread, HonoursTheAskedStackSize) {
    int seen = 0;
    // 8 MiB leaves 2 MiB beside the frame for the thread's other needs.
    platform::ThreadHandle thread = platform::thread_start(use_six_mebibytes, &seen, 8u << 20);
    ASSERT_NE(thread.value, 0u);
    EXPECT_EQ(platform::thread_join(thread), 1u);
    // 4096 has a zero low byte, so frame[4096] holds 0.
    EXPECT_EQ(seen, 0);
}

struct SharedCount {
    platform::Lock lock;
    long count = 0;
};

unsigned count_under_lock(void* argument) {
    auto* shared = static_cast<SharedCount*>(argument);
    for (int i = 0; i < 100000; ++i) {
        platform::LockHold hold(shared->lock);
        // Read and write are separate steps on a plain long: without the lock two threads could
        // both read 5 and both store 6, losing one increment.
        long seen = shared->count;
        shared->count = seen + 1;
    }
    return 0;
}

TEST(Lock, KeepsIncrementsOfFourThreadsApart) {
    SharedCount shared;
    platform::ThreadHandle threads[4];
    for (auto& t : threads) t = platform::thread_start(count_under_lock, &shared);
    for (auto& t : threads) platform::thread_join(t);
    EXPECT_EQ(shared.count, 400000);
}

TEST(Semaphore, WaitTimesOutWithoutCountAndTakesOneAfterRelease) {
    platform::Semaphore semaphore(0);
    EXPECT_EQ(semaphore.wait_for(10), 0);
    semaphore.release();
    // Releases add up while nobody waits: the next two waits succeed and the third finds nothing.
    semaphore.release();
    EXPECT_EQ(semaphore.wait_for(0), 1);
    EXPECT_EQ(semaphore.wait_for(1000), 1);
    EXPECT_EQ(semaphore.wait_for(0), 0);
}

TEST(Semaphore, InitialCountIsThere) {
    platform::Semaphore semaphore(2);
    // Takes one of the two initial counts, which leaves one for the next line.
    semaphore.wait();
    EXPECT_EQ(semaphore.wait_for(0), 1);
    EXPECT_EQ(semaphore.wait_for(0), 0);
}

struct Handoff {
    platform::Semaphore ready{0};
    std::atomic<int> produced{0};
};

unsigned produce(void* argument) {
    auto* handoff = static_cast<Handoff*>(argument);
    for (int i = 0; i < 1000; ++i) {
        // Counted before the release, so a consumer that has taken n releases sees at least n
        // produced.
        handoff->produced.fetch_add(1);
        handoff->ready.release();
    }
    return 0;
}

TEST(Semaphore, WakesAConsumerOncePerRelease) {
    Handoff handoff;
    platform::ThreadHandle producer = platform::thread_start(produce, &handoff);
    for (int taken = 1; taken <= 1000; ++taken) {
        handoff.ready.wait();
        // The producer may be ahead, so the number can be larger than taken, but not smaller.
        EXPECT_GE(handoff.produced.load(), taken);
    }
    platform::thread_join(producer);
    // All 1000 releases were taken above, so none may be left over.
    EXPECT_EQ(handoff.ready.wait_for(0), 0);
}

TEST(Clock, SleepAdvancesTheCounterByAtLeastMostOfTheTime) {
    std::int64_t frequency = platform::counter_frequency();
    ASSERT_GT(frequency, 0);
    std::int64_t before = platform::counter_now();
    platform::sleep_ms(30);
    // In counter ticks: at 10,000,000 a second, the bound of 20 ms below is 200,000 ticks.
    std::int64_t elapsed = platform::counter_now() - before;
    // Sleeping never ends early; a few milliseconds of slack cover coarse system timers.
    EXPECT_GE(elapsed, frequency * 20 / 1000);
}

}  // namespace
