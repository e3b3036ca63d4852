// Process and console services: the executable's own path, the process id, the
// environment, folder creation, local time, unbuffered output and the process end.
#pragma once

#include <cstddef>
#include <cstdio>

namespace platform {

// Writes the executable's full path into out (at most cap - 1 characters and a
// terminator). Returns the path's length, or 0 when it cannot be read or does not fit.
std::size_t executable_path(char* out, std::size_t cap);

// The id of the running process.
int process_id();

// Copies the value of the environment variable name into out, cut to cap - 1 characters
// and terminated. Returns -1 when the variable is unset (out then holds ""), else the
// full length of its value (which exceeds cap - 1 when the copy was cut). Safe against
// env_set on another thread.
long env_get(const char* name, char* out, std::size_t cap);

// Sets the environment variable name to value for this process. Returns 1 on success.
int env_set(const char* name, const char* value);

// Creates one folder. Returns 1 when it was created, 0 otherwise (it exists already,
// or its parent is missing, or access is denied).
int make_folder(const char* path);

// The local time of day.
void local_time(int* hour, int* minute, int* second);

// Makes a stream unbuffered, so that each write leaves at once.
void set_unbuffered(std::FILE* stream);

// Ends the whole process at once from any thread with the given status: flushes
// standard output and standard error (and the extra stream when not null), then ends
// without running static destructors or exit handlers, so threads that are still
// running never meet destroyed objects.
[[noreturn]] void quit_process(int status, std::FILE* extra_stream = nullptr);

// Registers a short handler that quit_process runs before the process ends, for system
// objects that would outlive the process otherwise (named shared memory on POSIX). At most
// eight; returns 0 when the list is full. Handlers must not wait for other threads.
int on_quit(void (*handler)());

// Runs the handlers registered with on_quit once; quit_process calls it.
void run_quit_handlers();

}  // namespace platform
