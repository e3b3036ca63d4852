// The journal text of a crash, formed with nothing but plain stores so that the POSIX
// signal handler may form it.
#pragma once

#include <cstddef>

#include "platform/crash.h"

namespace toolkit {

// Writes "PLANTAGE Windows : code %08lX a %p (exe charge en %p) ; acces %s %p | %s" with
// the exception code, its address, the executable's load address, the access kind
// ("lecture", "ecriture", or "?" without two parameters), the data address (null without
// two parameters) and "-"; pointers as 16 upper-case hexadecimal digits. With a non-null
// time (hour, minute, second) the journal's time stamp comes first. Cut to room - 1
// characters; returns the length written.
std::size_t format_crash_line(char* out, std::size_t room, const platform::CrashInfo& crash,
                              const void* load_address, const int* time_of_day = nullptr);

}  // namespace toolkit
