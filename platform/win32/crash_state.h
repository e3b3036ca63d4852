// Whether the crash filter is running: the Win32 back ends that take a lock the crashed
// thread may hold (the line append's) wait for it only a little while it runs.
#pragma once

namespace platform::win32 {

bool crash_filter_running();

}  // namespace platform::win32
