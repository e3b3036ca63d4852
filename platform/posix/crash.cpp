// POSIX back end of the crash filter: one signal handler for the fatal signals, run on
// an alternate signal stack, handing a Windows-shaped crash record to the installed
// handler. Everything reached from the handler is async-signal-safe: no allocation, no
// stdio, no locks.
#include "platform/crash.h"

#include <signal.h>
#include <time.h>
#include <ucontext.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/posix/local_offset.h"
#include "platform/process.h"

#if defined(__linux__)
extern "C" char __executable_start;  // first byte of the executable's image (GNU ld)
#endif

namespace platform {

namespace {

std::atomic<CrashHandler> installed_handler{nullptr};
std::atomic<void*> installed_context{nullptr};
std::atomic<long> local_offset_seconds{0};  // local time minus UTC, seen outside the handler
std::atomic<bool> signals_installed{false};

const int fatal_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// The alternate signal stack of one thread, freed when the thread ends.
struct AlternateStack {
    void* memory = nullptr;
    std::size_t size = 0;
    ~AlternateStack() {
        if (memory == nullptr) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
thread_local AlternateStack thread_alternate_stack;

std::uint32_t windows_code_of(int signal_number, const siginfo_t* info) {
    switch (signal_number) {
        case SIGSEGV:
            return 0xC0000005u;  // access violation
        case SIGBUS:
            return 0xC0000006u;  // in-page error
        case SIGILL:
            return 0xC000001Du;  // illegal instruction
        case SIGFPE:
            if (info != nullptr && info->si_code == FPE_INTOVF) return 0xC0000095u;
            if (info != nullptr && info->si_code == FPE_INTDIV) return 0xC0000094u;
            return 0xC0000090u;  // floating-point invalid operation
        default:
            return 0x40000015u;  // fatal application exit (abort)
    }
}

void on_fatal_signal(int signal_number, siginfo_t* info, void* raw_context) {
    CrashInfo crash;
    crash.code = windows_code_of(signal_number, info);
#if defined(__linux__) && defined(__x86_64__)
    auto* context = static_cast<ucontext_t*>(raw_context);
    crash.address = reinterpret_cast<const void*>(context->uc_mcontext.gregs[REG_RIP]);
    if (signal_number == SIGSEGV && info != nullptr) {
        // Bit 1 of the page-fault error code tells a write from a read.
        crash.number_parameters = 2;
        crash.information[0] = (context->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
        crash.information[1] = reinterpret_cast<std::uintptr_t>(info->si_addr);
    }
#else
    (void)raw_context;
    if (info != nullptr && signal_number != SIGABRT) crash.address = info->si_addr;
#endif
    CrashHandler handler = installed_handler.load();
    if (handler != nullptr) handler(crash, installed_context.load());
    // Let the system's own handling end the process: with the default action restored,
    // the signal, raised again, is delivered once this handler returns (a fault would
    // also come back by itself when the instruction runs again).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    raise(signal_number);
}

}  // namespace

void posix::remember_local_offset(long offset_seconds) { local_offset_seconds.store(offset_seconds); }

int stack_guarantee(std::size_t bytes) {
    std::size_t wanted =
        bytes < static_cast<std::size_t>(SIGSTKSZ) ? static_cast<std::size_t>(SIGSTKSZ) : bytes;
    AlternateStack& own = thread_alternate_stack;
    if (own.memory != nullptr && own.size >= wanted) return 1;
    void* memory = std::malloc(wanted);
    if (memory == nullptr) return 0;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = wanted;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
        std::free(memory);
        return 0;
    }
    std::free(own.memory);
    own.memory = memory;
    own.size = wanted;
    return 1;
}

void install_crash_handler(CrashHandler handler, void* context) {
    int hour, minute, second;
    local_time(&hour, &minute, &second);  // records the current time-zone offset
    installed_context.store(context);
    installed_handler.store(handler);
    if (thread_alternate_stack.memory == nullptr) stack_guarantee(65536);
    if (signals_installed.exchange(true)) return;
    for (int signal_number : fatal_signals) {
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

const void* executable_load_address() {
#if defined(__linux__)
    return &__executable_start;
#else
    return nullptr;
#endif
}

void crash_local_time(int* hour, int* minute, int* second) {
    long long seconds =
        static_cast<long long>(time(nullptr)) + local_offset_seconds.load();  // time() is signal-safe
    long long of_day = ((seconds % 86400) + 86400) % 86400;
    *hour = static_cast<int>(of_day / 3600);
    *minute = static_cast<int>(of_day / 60 % 60);
    *second = static_cast<int>(of_day % 60);
}

}  // namespace platform
