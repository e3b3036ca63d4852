#include "machines/amsterdam/pace.h"

#include "machines/amsterdam/front_end.h"
#include "machines/amsterdam/run_time.h"
#include "machines/common/pacing.h"
#include "machines/common/real_clock.h"

namespace brisel::amsterdam {

int ams_pace_sleep_ms(double machine, double real, double machine_origin, double real_origin,
                      double vitesse) {
    if (vitesse <= 0) return 0;
    double lead = (machine - machine_origin) / vitesse - (real - real_origin);
    if (!(lead > 0.002)) return 0;
    return static_cast<int>(lead * 1000.0);
}

void ams_pace(int duration_ms) {
    for (int i = 0; i < duration_ms / 20; ++i) {
        ams_run_slices(1);
        if (ams_fe.pacing != 1 || !(ams_fe.vitesse > 0)) continue;
        int sleep = ams_pace_sleep_ms(ams_machine_seconds(), machines::real_seconds(), ams_fe.machine_origin,
                                      ams_fe.real_origin, ams_fe.vitesse);
        // Never past the answer's due time: a machine slowed by the factor is not held
        // there, where its waits end once it had its least machine time.
        const double within =
            machines::sleep_within_due(sleep / 1000.0, ams_unit().answer_due, machines::real_seconds());
        if (within < sleep / 1000.0) sleep = within > 0 ? static_cast<int>(within * 1000.0) : 0;
        // Stop-aware and capped, so that "stop" is seen within a few milliseconds.
        if (sleep > 0) machines::sleep_unless(sleep, ams_unit().stop_flag);
    }
}

}  // namespace brisel::amsterdam
