// Win32 back end of threads, critical sections, semaphores and sleeping.
#include "platform/threads.h"

#include <process.h>
#include <windows.h>

#include <new>

#include "platform/backend_common.h"

namespace platform {

namespace {

// A thread's entry and argument travel in a heap record through _beginthreadex to run_thread,
// which passes them to the shared back end. The resulting handle is kept as an integer and must go
// once to either thread_join or thread_detach. Lock builds its CRITICAL_SECTION inside its own
// bytes, while Semaphore keeps just a HANDLE there.
unsigned __stdcall run_thread(void* raw) { return backend::run_thread_start(raw); }

CRITICAL_SECTION* section_of(unsigned char* storage) { return reinterpret_cast<CRITICAL_SECTION*>(storage); }
HANDLE* semaphore_of(unsigned char* storage) { return reinterpret_cast<HANDLE*>(storage); }

}  // namespace

ThreadHandle thread_start(ThreadEntry entry, void* argument, std::size_t stack_bytes) {
    ThreadHandle handle;
    backend::ThreadStart* record = backend::new_thread_start(entry, argument);
    if (record == nullptr) return handle;
    // Without this flag the size would set the stack memory committed at the start, not the amount
    // reserved.
    unsigned flags = stack_bytes != 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0;
    std::uintptr_t thread =
        _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_thread, record, flags, nullptr);
    if (thread == 0) {
        // No thread started, so run_thread will not receive the record and it still belongs to
        // this function.
        delete record;
        return handle;
    }
    handle.value = thread;
    return handle;
}

unsigned thread_join(ThreadHandle thread) {
    if (thread.value == 0) return 0;
    HANDLE h = reinterpret_cast<HANDLE>(thread.value);
    WaitForSingleObject(h, INFINITE);
    DWORD code = 0;
    // The exit code must be read after the wait and before CloseHandle gives up the handle.
    GetExitCodeThread(h, &code);
    CloseHandle(h);
    return code;
}

void thread_detach(ThreadHandle thread) {
    if (thread.value != 0) CloseHandle(reinterpret_cast<HANDLE>(thread.value));
}

void sleep_ms(int milliseconds) {
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

static_assert(sizeof(CRITICAL_SECTION) <= 64, "Lock storage too small");

Lock::Lock() { InitializeCriticalSection(section_of(storage_)); }
Lock::~Lock() { DeleteCriticalSection(section_of(storage_)); }
void Lock::enter() { EnterCriticalSection(section_of(storage_)); }
void Lock::leave() { LeaveCriticalSection(section_of(storage_)); }

Semaphore::Semaphore(long initial_count, long maximum_count) {
    *semaphore_of(storage_) = CreateSemaphoreA(nullptr, initial_count, maximum_count, nullptr);
}
Semaphore::~Semaphore() {
    if (*semaphore_of(storage_) != nullptr) CloseHandle(*semaphore_of(storage_));
}
void Semaphore::release() { ReleaseSemaphore(*semaphore_of(storage_), 1, nullptr); }
void Semaphore::wait() { WaitForSingleObject(*semaphore_of(storage_), INFINITE); }
int Semaphore::wait_for(int milliseconds) {
    // Negative times become 0, a plain poll; cast directly, -1 would equal INFINITE and block
    // without limit.
    DWORD wait = milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0;
    return WaitForSingleObject(*semaphore_of(storage_), wait) == WAIT_OBJECT_0;
}

}  // namespace platform
