// POSIX back end of threads, locks, semaphores and sleeping.
#include "platform/threads.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "platform/backend_common.h"

namespace platform {

namespace {

void* run_thread(void* raw) {
    // The exit code travels inside the returned pointer value itself, and thread_join casts it
    // back, so no memory has to outlive the thread.
    const unsigned code = backend::run_thread_start(raw);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(code));
}

// A counting semaphore from a mutex and a condition variable: it works the same on every
// POSIX system and waits against the monotonic clock.
struct CountingSemaphore {
    std::mutex mutex;
    std::condition_variable changed;
    // Releases not yet taken by a waiter. Guarded by mutex; waiters lower it only after seeing it
    // above 0.
    long count;
};

pthread_mutex_t* mutex_of(unsigned char* storage) { return reinterpret_cast<pthread_mutex_t*>(storage); }
CountingSemaphore* semaphore_of(unsigned char* storage) {
    // The object was built by placement new in a byte array, so std::launder is what makes the
    // array's address usable as a pointer to it.
    return std::launder(reinterpret_cast<CountingSemaphore*>(storage));
}

}  // namespace

ThreadHandle thread_start(ThreadEntry entry, void* argument, std::size_t stack_bytes) {
    ThreadHandle handle;
    backend::ThreadStart* record = backend::new_thread_start(entry, argument);
    if (record == nullptr) return handle;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stack_bytes != 0) pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, run_thread, record);
    pthread_attr_destroy(&attributes);
    if (failed) {
        // No thread was started to take the record, so it is still owned here.
        delete record;
        return handle;
    }
    handle.value = static_cast<std::uintptr_t>(thread);
    return handle;
}

unsigned thread_join(ThreadHandle thread) {
    // A value of 0 stands for no thread: nothing is joined and the result is 0.
    if (thread.value == 0) return 0;
    void* result = nullptr;
    pthread_join(static_cast<pthread_t>(thread.value), &result);
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(result));
}

void thread_detach(ThreadHandle thread) {
    if (thread.value != 0) pthread_detach(static_cast<pthread_t>(thread.value));
}

void sleep_ms(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// These objects are built inside storage_, so a platform with larger types has to stop the build
// here instead of writing past the limit.
static_assert(sizeof(pthread_mutex_t) <= 64, "Lock storage too small");
static_assert(sizeof(CountingSemaphore) <= 128 && alignof(CountingSemaphore) <= 16,
              "Semaphore storage too small");

Lock::Lock() { pthread_mutex_init(mutex_of(storage_), nullptr); }
Lock::~Lock() { pthread_mutex_destroy(mutex_of(storage_)); }
void Lock::enter() { pthread_mutex_lock(mutex_of(storage_)); }
void Lock::leave() { pthread_mutex_unlock(mutex_of(storage_)); }

Semaphore::Semaphore(long initial_count, long /*maximum_count*/) {
    auto* semaphore = new (storage_) CountingSemaphore{};
    semaphore->count = initial_count;
}

Semaphore::~Semaphore() { semaphore_of(storage_)->~CountingSemaphore(); }

void Semaphore::release() {
    CountingSemaphore* s = semaphore_of(storage_);
    {
        std::lock_guard<std::mutex> hold(s->mutex);
        ++s->count;
    }
    // One count was added, so waking one waiter is enough. With nobody waiting, the release stays
    // in count for a later wait.
    s->changed.notify_one();
}

void Semaphore::wait() {
    CountingSemaphore* s = semaphore_of(storage_);
    std::unique_lock<std::mutex> hold(s->mutex);
    // The condition is tested before sleeping and after each wake, so an earlier release is not
    // missed and a spurious wake takes nothing. The mutex is held again on return, which makes
    // test and decrement one step.
    s->changed.wait(hold, [s] { return s->count > 0; });
    --s->count;
}

int Semaphore::wait_for(int milliseconds) {
    CountingSemaphore* s = semaphore_of(storage_);
    std::unique_lock<std::mutex> hold(s->mutex);
    // Zero or a negative time becomes a poll: a count is taken if there is one, otherwise 0 is
    // returned without sleeping.
    auto wait = std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
    if (!s->changed.wait_for(hold, wait, [s] { return s->count > 0; })) return 0;
    --s->count;
    return 1;
}

}  // namespace platform
