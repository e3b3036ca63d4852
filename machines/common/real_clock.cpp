/*
 * Turns the platform's tick counter into seconds, and slices a wait so that a flag raised from
 * elsewhere cuts it short.
 */
#include "machines/common/real_clock.h"

#include "platform/clock.h"
#include "platform/threads.h"

namespace brisel::machines {

double real_seconds() {
    static const double frequency = static_cast<double>(platform::counter_frequency());
    return static_cast<double>(platform::counter_now()) / frequency;
}

int sleep_unless(int milliseconds, const std::atomic<int32_t>& stop) {
    if (milliseconds > kLongestSleepMs) milliseconds = kLongestSleepMs;
    while (milliseconds > 0) {
        if (stop.load() != 0) return 1;
        const int step = milliseconds < kSleepStepMs ? milliseconds : kSleepStepMs;
        platform::sleep_ms(step);
        milliseconds -= step;
    }
    // The flag may rise during the last slice; a zero or negative length skips the loop and only
    // reports it.
    return stop.load() != 0 ? 1 : 0;
}

}  // namespace brisel::machines
