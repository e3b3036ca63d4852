// Native threads of the search core. Search threads want 8 MiB stacks. For now the
// standard library's threads carry them: the default stack of a POSIX thread is the
// process stack limit (8 MiB on the usual systems) and the Windows executables are linked
// with an 8 MiB default stack (see CMakeLists.txt). This header is the one place to switch
// to the platform layer's thread start, which takes the stack size itself.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace kelno {

inline constexpr std::size_t search_thread_stack_bytes = 0x800000;

class NativeThread {
public:
    NativeThread() = default;
    // Starts body on a new thread; a thread that cannot be started raises std::system_error.
    NativeThread(std::function<void()> body, std::size_t stack_bytes) : thread_(std::move(body)) {
        (void)stack_bytes;
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace kelno
