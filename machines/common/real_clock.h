// Real time for the front ends: the performance counter in seconds (its frequency read once),
// and a sleep that ends early when a flag is raised.
#pragma once

#include <atomic>
#include <cstdint>

namespace brisel::machines {

double real_seconds();

// Sleeps `milliseconds` in steps of at most kSleepStepMs, returning as soon as `stop` is
// nonzero, so that "stop" is answered within 50 ms whatever the length asked. Lengths are
// capped at kLongestSleepMs. Returns 1 when the flag ended the sleep.
inline constexpr int kSleepStepMs = 10;
inline constexpr int kLongestSleepMs = 2000;
int sleep_unless(int milliseconds, const std::atomic<int32_t>& stop);

}  // namespace brisel::machines
