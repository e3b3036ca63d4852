// POSIX back end of the performance counter: the monotonic clock in nanoseconds.
#include "platform/clock.h"

#include <time.h>

namespace platform {

std::int64_t counter_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::int64_t counter_frequency() { return 1000000000LL; }

}  // namespace platform
