// Runs an action with "SeLockMemoryPrivilege" enabled on the process token. The token functions
// are looked up by name in advapi32.dll (loaded when needed). Returns false, without running
// the action, when the functions, the token or the privilege are not available; otherwise runs
// it, restores the previous privilege state and returns true. The token is closed on every path.
#pragma once

#include <windows.h>

#include <functional>

namespace Platform::Memory {

bool with_lock_memory_privilege(const std::function<void()>& action);

}  // namespace Platform::Memory
