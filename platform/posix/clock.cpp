// POSIX back end of the performance counter: the monotonic clock in nanoseconds.
#include "platform/clock.h"

#include <chrono>

namespace platform {

std::int64_t counter_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t counter_frequency() { return 1000000000LL; }

}  // namespace platform
