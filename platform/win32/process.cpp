// Win32 back end of the process and console services.
#include "platform/process.h"

#include <windows.h>

#include <cstring>

#include "platform/backend_common.h"

namespace platform {

namespace {
// The environment is read and written only through the Win32 calls (never the C
// library's copy), under one lock, so that a value set by the ensemble is what a
// machine started later reads.
SRWLOCK environment_lock = SRWLOCK_INIT;
constexpr DWORD environment_value_room = 32768;  // the system's largest variable
}  // namespace

std::size_t executable_path(char* out, std::size_t cap) {
    if (cap == 0) return 0;
    DWORD n = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(cap));
    if (n == 0 || n >= cap) {
        out[0] = '\0';
        return 0;
    }
    out[n] = '\0';
    return n;
}

int process_id() { return static_cast<int>(GetCurrentProcessId()); }

long env_get(const char* name, char* out, std::size_t cap) {
    static char value[environment_value_room];  // used only under the lock
    if (cap > 0) out[0] = '\0';
    AcquireSRWLockExclusive(&environment_lock);
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableA(name, value, environment_value_room);
    long length;
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        length = -1;
    } else if (n >= environment_value_room) {
        length = -1;  // cannot happen for a variable the system accepted
    } else {
        backend::copy_cut(out, cap, value, n);
        length = static_cast<long>(n);
    }
    ReleaseSRWLockExclusive(&environment_lock);
    return length;
}

int env_set(const char* name, const char* value) {
    AcquireSRWLockExclusive(&environment_lock);
    int ok = SetEnvironmentVariableA(name, value) != 0;
    ReleaseSRWLockExclusive(&environment_lock);
    return ok;
}

int make_folder(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

void local_time(int* hour, int* minute, int* second) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    *hour = now.wHour;
    *minute = now.wMinute;
    *second = now.wSecond;
}

void quit_process(int status, std::FILE* extra_stream) {
    // The process then ends without exit handlers or library detach code, which could wait
    // for a lock held by a thread that is being stopped.
    backend::before_quit(extra_stream);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace platform
