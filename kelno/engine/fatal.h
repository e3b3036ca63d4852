// The engine's fatal end: one line on the error stream, then the process ends with status
// 1 at once. Static destructors do not run, so threads still running (search threads, a
// host program's own threads) never meet destroyed objects.
#pragma once

#include <string_view>

namespace kelno {

[[noreturn]] void fatal_exit(std::string_view message);

// Ends the process with status 1 without any message.
[[noreturn]] void silent_fatal_exit();

}  // namespace kelno
