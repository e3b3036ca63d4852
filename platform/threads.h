// Threads and synchronisation: thread start with a chosen stack size, a lock between
// threads, a counting semaphore and sleeping.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A thread's body: takes the pointer given to thread_start, returns the exit code.
using ThreadEntry = unsigned (*)(void* argument);

// A started thread; value 0 means none.
struct ThreadHandle {
    std::uintptr_t value = 0;
};

// Starts entry(argument) on a new thread that runs at once. stack_bytes 0 takes the
// system's default stack size; any other value asks for a stack of that size (the
// judge's search threads ask for 8 MiB). Returns a handle with value 0 on failure.
ThreadHandle thread_start(ThreadEntry entry, void* argument, std::size_t stack_bytes = 0);

// Waits for the thread to end and releases the handle. Returns its exit code.
unsigned thread_join(ThreadHandle thread);

// Releases the handle of a thread that will never be joined; the thread runs on.
void thread_detach(ThreadHandle thread);

// Sleeps the calling thread for the given number of milliseconds.
void sleep_ms(int milliseconds);

// A lock between the threads of one process (a critical section). Not copyable.
class Lock {
  public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void enter();
    void leave();

  private:
    alignas(8) unsigned char storage_[64];
};

// Holds a Lock for the lifetime of a scope.
class LockHold {
  public:
    explicit LockHold(Lock& lock) : lock_(lock) { lock_.enter(); }
    ~LockHold() { lock_.leave(); }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

  private:
    Lock& lock_;
};

// A counting semaphore, unnamed, created with an initial count. Not copyable.
class Semaphore {
  public:
    explicit Semaphore(long initial_count = 0, long maximum_count = 0x100000);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    // Adds one count, waking one waiter.
    void release();
    // Waits without a time limit until a count is there, then takes it.
    void wait();
    // Waits at most the given time; returns 1 when a count was taken, 0 on time-out.
    int wait_for(int milliseconds);

  private:
    alignas(16) unsigned char storage_[128];
};

}  // namespace platform
