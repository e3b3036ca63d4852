// The process-wide crash filter and the stack guarantee.
//
// On Windows the handler is the process's unhandled-exception filter. On POSIX it is a
// signal handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT that runs on an
// alternate signal stack; there it may only use async-signal-safe calls, which is why
// crash_local_time here and append_line_to_file (platform/files.h) exist: they are safe
// to call from the handler on both systems.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// What the system tells of one crash, in the shape of a Windows exception record.
// On POSIX the signal is mapped to the matching Windows exception code (SIGSEGV gives
// 0xC0000005, SIGILL 0xC000001D, SIGFPE 0xC0000094 for an integer division by zero,
// SIGBUS 0xC0000006, SIGABRT 0x40000015), and for SIGSEGV on x86-64 Linux the two
// parameters of an access violation (0 read / 1 write, then the data address).
struct CrashInfo {
    std::uint32_t code = 0;
    const void* address = nullptr;  // instruction that faulted, when known
    std::uint32_t number_parameters = 0;
    std::uintptr_t information[2] = {0, 0};
};

// The handler: gets the crash and the context given at installation. Returning 0 lets
// the system's normal handling go on, which ends the process.
using CrashHandler = int (*)(const CrashInfo& crash, void* context);

// Installs handler as the one process-wide crash handler, replacing the one installed
// before (the last one installed is in force). Also makes sure the calling thread has
// an alternate signal stack (POSIX) and that no error dialog holds the process (Windows).
void install_crash_handler(CrashHandler handler, void* context);

// Asks that at least `bytes` of stack stay usable on the calling thread when its stack
// overflows, so that the crash handler can still run (Windows: SetThreadStackGuarantee;
// POSIX: an alternate signal stack of at least that size for this thread). Returns 1 on
// success.
int stack_guarantee(std::size_t bytes);

// The address at which the executable is loaded.
const void* executable_load_address();

// The local time of day, safe to call from the crash handler (on POSIX it uses the
// time-zone offset seen at the last local_time or install_crash_handler call).
void crash_local_time(int* hour, int* minute, int* second);

}  // namespace platform
