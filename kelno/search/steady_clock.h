// The monotonic clock of the search, in whole milliseconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace kelno {

inline std::int64_t steady_now_ms() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           1000000;
}

}  // namespace kelno
