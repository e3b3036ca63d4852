// The high-resolution performance counter, for real-time pacing and time limits.
#pragma once

#include <cstdint>

namespace platform {

// The counter's current value; it only grows while the process runs.
std::int64_t counter_now();

// Counts per second of counter_now.
std::int64_t counter_frequency();

}  // namespace platform
