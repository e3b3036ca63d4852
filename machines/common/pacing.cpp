/*
 * Keeps a machine from running ahead of scaled real time by sleeping off its lead, one call at a
 * time.
 */
#include "machines/common/pacing.h"

namespace brisel::machines {

double pace(const PaceOrigin& origin, double machine_seconds, double speed, const std::atomic<int32_t>& stop,
            double due) {
    if (!(speed > 0)) return 0;
    const double now = real_seconds();
    // At speed 2, 10 machine seconds after 4 real ones give a lead of 1 second.
    const double lead = (machine_seconds - origin.machine_seconds) / speed - (now - origin.real_seconds);
    const double sleep = sleep_within_due(lead, due, now);
    if (sleep > kPaceTolerance) sleep_unless(static_cast<int>(sleep * 1000.0), stop);
    return lead;
}

}  // namespace brisel::machines
