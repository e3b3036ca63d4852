// The Victoria unit's own instance of the toolkit's per-unit services: its journal, its UCI
// output, its input queue and the three flags its reader thread sets.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace brisel::victoria {

// The unit's two stream globals, connected by the ensemble (or the runner) before
// vic_main starts.
extern std::FILE* machine_in;
extern std::FILE* machine_out;

// One journal line (French text, printf-style).
void vic_journal(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// One UCI line on machine_out, journalled; a "bestmove" line is held after "go infinite"
// until "stop" arrives.
void vic_send(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The stop flag: set by the reader thread on "stop" and at the end of input, cleared when a
// "go" line arrives.
const std::atomic<int32_t>& vic_stop_flag();

}  // namespace brisel::victoria
