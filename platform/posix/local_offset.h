// Shared inside the POSIX back end: the time-zone offset that the crash handler uses,
// since localtime_r may not be called from a signal handler.
#pragma once

namespace platform::posix {

// Records local time minus UTC, in seconds, as just seen by localtime_r.
void remember_local_offset(long offset_seconds);

}  // namespace platform::posix
