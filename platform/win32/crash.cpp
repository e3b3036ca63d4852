// Win32 back end of the crash filter: the process's unhandled-exception filter hands the
// exception record to the installed handler.
#include "platform/crash.h"

#include <windows.h>

#include <atomic>

#include "platform/win32/crash_state.h"

namespace platform {

namespace {

std::atomic<CrashHandler> installed_handler{nullptr};
std::atomic<void*> installed_context{nullptr};
std::atomic<bool> filter_running{false};

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* pointers) {
    CrashHandler handler = installed_handler.load();
    if (handler == nullptr || pointers == nullptr || pointers->ExceptionRecord == nullptr)
        return EXCEPTION_CONTINUE_SEARCH;
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    CrashInfo crash;
    crash.code = record.ExceptionCode;
    crash.address = record.ExceptionAddress;
    crash.number_parameters = record.NumberParameters;
    if (record.NumberParameters >= 1) crash.information[0] = record.ExceptionInformation[0];
    if (record.NumberParameters >= 2) crash.information[1] = record.ExceptionInformation[1];
    filter_running.store(true);
    return handler(crash, installed_context.load());
}

}  // namespace

bool win32::crash_filter_running() { return filter_running.load(); }

void install_crash_handler(CrashHandler handler, void* context) {
    installed_context.store(context);
    installed_handler.store(handler);
    // An engine runs without a desktop user: the system's crash dialog must not hold the
    // dead process open, so the normal handling ends it.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(on_unhandled_exception);
}

int stack_guarantee(std::size_t bytes) {
    ULONG size = static_cast<ULONG>(bytes);
    return SetThreadStackGuarantee(&size) != 0;
}

const void* executable_load_address() { return GetModuleHandleA(nullptr); }

void crash_local_time(int* hour, int* minute, int* second) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    *hour = now.wHour;
    *minute = now.wMinute;
    *second = now.wSecond;
}

}  // namespace platform
