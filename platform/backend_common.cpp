#include "platform/backend_common.h"

#include <cstring>
#include <new>

#include "platform/process.h"

namespace platform {

void set_unbuffered(std::FILE* stream) {
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
}

namespace backend {

void copy_cut(char* out, std::size_t cap, const char* value, std::size_t length) {
    if (cap == 0) return;
    const std::size_t n = length < cap - 1 ? length : cap - 1;
    std::memcpy(out, value, n);
    out[n] = '\0';
}

void before_quit(std::FILE* extra) {
    // Only streams that no other thread may hold blocked in a read are flushed: a flush of
    // every stream would wait for the lock of a stream another thread reads.
    std::fflush(stdout);
    std::fflush(stderr);
    if (extra != nullptr) std::fflush(extra);
    run_quit_handlers();
}

std::size_t join_line(char* line, std::size_t room, const char* text, std::size_t length, const char* ending,
                      std::size_t ending_length) {
    if (length + ending_length > room) return 0;
    std::memcpy(line, text, length);
    std::memcpy(line + length, ending, ending_length);
    return length + ending_length;
}

ThreadStart* new_thread_start(ThreadEntry entry, void* argument) {
    return new (std::nothrow) ThreadStart{entry, argument};
}

unsigned run_thread_start(void* raw) {
    const ThreadStart record = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    return record.entry(record.argument);
}

}  // namespace backend
}  // namespace platform
