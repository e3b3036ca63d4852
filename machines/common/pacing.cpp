#include "machines/common/pacing.h"

namespace brisel::machines {

double pace(const PaceOrigin& origin, double machine_seconds, double speed,
            const std::atomic<int32_t>& stop) {
    if (!(speed > 0)) return 0;
    const double lead =
        (machine_seconds - origin.machine_seconds) / speed - (real_seconds() - origin.real_seconds);
    if (lead > kPaceTolerance) sleep_unless(static_cast<int>(lead * 1000.0), stop);
    return lead;
}

}  // namespace brisel::machines
