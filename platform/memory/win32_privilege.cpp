/*
 * Turns one privilege on in the process token for the length of a callback, then asks for the
 * earlier state back. The three token functions are resolved at run time, so this code needs no
 * link-time import of them. Every check comes before the callback, so a false return means that it
 * did not run.
 */
#include "platform/memory/win32_privilege.h"

namespace Platform::Memory {
namespace {

using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using LookupPrivilegeValueAFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, PLUID);
using AdjustTokenPrivilegesFn = BOOL(WINAPI*)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES,
                                              PDWORD);

template <typename Fn>
Fn lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool with_lock_memory_privilege(const std::function<void()>& action) {
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (advapi == nullptr) advapi = LoadLibraryA("advapi32.dll");
    if (advapi == nullptr) return false;
    const auto open_token = lookup<OpenProcessTokenFn>(advapi, "OpenProcessToken");
    const auto lookup_privilege = lookup<LookupPrivilegeValueAFn>(advapi, "LookupPrivilegeValueA");
    const auto adjust = lookup<AdjustTokenPrivilegesFn>(advapi, "AdjustTokenPrivileges");
    if (open_token == nullptr || lookup_privilege == nullptr || adjust == nullptr) return false;

    HANDLE token = nullptr;
    // TOKEN_QUERY is needed besides TOKEN_ADJUST_PRIVILEGES because the adjusting call below also
    // asks for the previous state.
    if (!open_token(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!lookup_privilege(nullptr, "SeLockMemoryPrivilege", &wanted.Privileges[0].Luid)) {
        CloseHandle(token);
        return false;
    }
    // One entry is room enough, as only one privilege is changed. Its count stays 0 when the
    // privilege was already enabled, and the restoring call then changes nothing.
    TOKEN_PRIVILEGES previous{};
    DWORD previous_length = 0;
    // Success with ERROR_NOT_ALL_ASSIGNED means the account does not hold the privilege.
    if (!adjust(token, FALSE, &wanted, sizeof wanted, &previous, &previous_length) ||
        GetLastError() != ERROR_SUCCESS) {
        CloseHandle(token);
        return false;
    }
    action();
    adjust(token, FALSE, &previous, 0, nullptr, nullptr);
    CloseHandle(token);
    return true;
}

}  // namespace Platform::Memory
