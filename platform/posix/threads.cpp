// POSIX back end of threads, locks, semaphores and sleeping.
#include "platform/threads.h"

#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include <new>

namespace platform {

namespace {

struct StartRecord {
    ThreadEntry entry;
    void* argument;
};

void* run_thread(void* raw) {
    StartRecord record = *static_cast<StartRecord*>(raw);
    delete static_cast<StartRecord*>(raw);
    unsigned code = record.entry(record.argument);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(code));
}

pthread_mutex_t* mutex_of(unsigned char* storage) { return reinterpret_cast<pthread_mutex_t*>(storage); }
sem_t* semaphore_of(unsigned char* storage) { return reinterpret_cast<sem_t*>(storage); }

}  // namespace

ThreadHandle thread_start(ThreadEntry entry, void* argument, std::size_t stack_bytes) {
    ThreadHandle handle;
    auto* record = new (std::nothrow) StartRecord{entry, argument};
    if (record == nullptr) return handle;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stack_bytes != 0) pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, run_thread, record);
    pthread_attr_destroy(&attributes);
    if (failed) {
        delete record;
        return handle;
    }
    handle.value = static_cast<std::uintptr_t>(thread);
    return handle;
}

unsigned thread_join(ThreadHandle thread) {
    if (thread.value == 0) return 0;
    void* result = nullptr;
    pthread_join(static_cast<pthread_t>(thread.value), &result);
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(result));
}

void thread_detach(ThreadHandle thread) {
    if (thread.value != 0) pthread_detach(static_cast<pthread_t>(thread.value));
}

void sleep_ms(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec wanted{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {
    }
}

static_assert(sizeof(pthread_mutex_t) <= 64, "Lock storage too small");
static_assert(sizeof(sem_t) <= 64, "Semaphore storage too small");

Lock::Lock() { pthread_mutex_init(mutex_of(storage_), nullptr); }
Lock::~Lock() { pthread_mutex_destroy(mutex_of(storage_)); }
void Lock::enter() { pthread_mutex_lock(mutex_of(storage_)); }
void Lock::leave() { pthread_mutex_unlock(mutex_of(storage_)); }

Semaphore::Semaphore(long initial_count, long /*maximum_count*/) {
    sem_init(semaphore_of(storage_), 0, static_cast<unsigned>(initial_count));
}
Semaphore::~Semaphore() { sem_destroy(semaphore_of(storage_)); }

void Semaphore::release() { sem_post(semaphore_of(storage_)); }

void Semaphore::wait() {
    while (sem_wait(semaphore_of(storage_)) != 0 && errno == EINTR) {
    }
}

int Semaphore::wait_for(int milliseconds) {
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    long long nanoseconds = deadline.tv_nsec + static_cast<long long>(milliseconds) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    for (;;) {
        if (sem_timedwait(semaphore_of(storage_), &deadline) == 0) return 1;
        if (errno != EINTR) return 0;
    }
}

}  // namespace platform
