// Native threads of the search core, started through the platform layer so that each
// search thread gets the 8 MiB stack it asks for on every system.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/threads.h"

namespace kelno {

inline constexpr std::size_t search_thread_stack_bytes = 0x800000;

class NativeThread {
  public:
    NativeThread() = default;
    // Starts body on a new thread; a thread that cannot be started raises std::system_error.
    NativeThread(std::function<void()> body, std::size_t stack_bytes) {
        auto owned = std::make_unique<std::function<void()>>(std::move(body));
        handle_ = platform::thread_start(&run, owned.get(), stack_bytes);
        if (handle_.value == 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "search thread start");
        owned.release();  // the thread owns its body now
    }
    NativeThread(NativeThread&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    NativeThread& operator=(NativeThread&& other) noexcept {
        if (this != &other) {
            join();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;
    ~NativeThread() { join(); }

    void join() {
        if (handle_.value != 0) platform::thread_join(std::exchange(handle_, {}));
    }

  private:
    static unsigned run(void* argument) {
        std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
        (*body)();
        return 0;
    }

    platform::ThreadHandle handle_{};
};

}  // namespace kelno
