// What the two back ends share: the parts of their services that need no system call.
// Included by the back ends only; the interface is in the other headers.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/threads.h"

namespace platform::backend {

// Copies `length` characters of value into out (cap bytes), cut to cap - 1, terminated.
void copy_cut(char* out, std::size_t cap, const char* value, std::size_t length);

// Flushes the standard streams and `extra` (streams no other thread may hold blocked in a
// read) and runs the quit handlers: what every quit does before the system ends the process.
void before_quit(std::FILE* extra);

// Writes text and the line ending into line (room bytes) as one piece; returns its length,
// or 0 when it does not fit (the caller then writes the two apart).
std::size_t join_line(char* line, std::size_t room, const char* text, std::size_t length, const char* ending,
                      std::size_t ending_length);

// A new thread's entry and argument, handed to the system's thread start and taken back by
// the new thread.
struct ThreadStart {
    ThreadEntry entry;
    void* argument;
};
// Null when there is no memory.
ThreadStart* new_thread_start(ThreadEntry entry, void* argument);
// Runs the entry on the new thread, after freeing the record.
unsigned run_thread_start(void* record);

}  // namespace platform::backend
