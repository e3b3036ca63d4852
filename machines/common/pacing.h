// Letting machine time pass during a search: pacing against real time by the speed factor,
// running at full speed until something shows, and the escalation after the front end has
// pressed the key that makes the machine move.
#pragma once

#include <atomic>
#include <cstdint>

#include "machines/common/real_clock.h"

namespace brisel::machines {

// The origins the pacing measures from: machine and real seconds at the start of a search.
struct PaceOrigin {
    double machine_seconds;
    double real_seconds;
};

// Sleeps, when machine seconds since the origin divided by `speed` run ahead of the real
// seconds since it by more than 2 ms, for the lead in whole milliseconds (truncated); the
// sleep ends early on `stop`, lasts at most kLongestSleepMs, and never goes past `due` (real
// seconds, when above 0: the answer's due time, see answer_overdue). Nothing with speed <= 0.
// Returns the lead in seconds (negative when behind).
inline constexpr double kPaceTolerance = 0.002;
// A pacing sleep of `sleep` seconds cut so that it ends by `due` (real seconds, when above
// 0: the answer's due time), `now` being the real time: for every pacing of the units.
inline double sleep_within_due(double sleep, double due, double now) {
    return due > 0 && due - now < sleep ? due - now : sleep;
}
double pace(const PaceOrigin& origin, double machine_seconds, double speed, const std::atomic<int32_t>& stop,
            double due = 0);

// Runs slices (run_slice()) at full speed until changed() says the display moved, `stop`
// is raised, or `bound_seconds` of real time passed; at least one slice is run. Returns
// true when changed() ended it.
template <class RunSlice, class Changed>
bool run_until_change(RunSlice run_slice, Changed changed, const std::atomic<int32_t>& stop,
                      double bound_seconds) {
    const double start = real_seconds();
    for (;;) {
        run_slice();
        if (changed()) return true;
        if (stop.load() != 0 || real_seconds() - start >= bound_seconds) return false;
    }
}

// The answer of a "go" is due at its go time plus the move's budget plus the unit's reserve
// (its budget margin), never past the move's limit less the read-back reserve:
// FrontEndUnit::answer_due (answer_due_time). A wait for the machine (for the move after
// the key that forces it, for a search that does not start) ends at the latest then, once
// the machine has had kLeastWait machine seconds since the wait began, so that a machine
// slowed by a loaded host still gets its chance to answer. The pacing holds no machine past
// the due time (pace's `due`): at a low speed factor the least wait would otherwise last
// kLeastWait / factor real seconds; past the due time it runs at full speed.
inline constexpr double kLeastWait = 0.5;

// True when the answer is due (due > 0 and now at or past it) and the machine has had
// kLeastWait since the wait began.
inline bool answer_overdue(double due, double real_now, double machine_waited) {
    return due > 0 && real_now >= due && machine_waited >= kLeastWait;
}

// What happens after the front end pressed the key that makes the machine move (Stop, ENT,
// ...), while no move has shown:
//   - once `repeat_machine_seconds` of machine time passed since the last press, the key is
//     pressed again when fewer than `max_presses` were made and the machine still counts
//     nodes (it is searching, the press was lost);
//   - otherwise, once `give_up_real_seconds` of real time passed since the first press,
//     the search is given up;
//   - in any case, when the answer is due (`answer_due`, see answer_overdue) and the
//     machine had kLeastWait since the first press, the search is given up.
struct StopEscalation {
    double repeat_machine_seconds;
    double give_up_real_seconds;
    int max_presses;
    double answer_due = 0;  // FrontEndUnit::answer_due; 0: none

    int presses = 0;  // 0: the key was not pressed yet
    double first_press_real = 0;
    double first_press_machine = 0;
    double last_press_machine = 0;
    uint64_t nodes_at_press = 0;

    enum Next { kWait, kPressAgain, kGiveUp };

    // Notes a press of the key (the first or a repeat).
    void pressed(double real, double machine, uint64_t nodes) {
        if (presses == 0) {
            first_press_real = real;
            first_press_machine = machine;
        }
        ++presses;
        last_press_machine = machine;
        nodes_at_press = nodes;
    }

    // What to do now; the caller presses and calls pressed() on kPressAgain.
    Next next(double real, double machine, uint64_t nodes) const {
        if (presses == 0) return kWait;
        if (answer_overdue(answer_due, real, machine - first_press_machine)) return kGiveUp;
        if (machine - last_press_machine <= repeat_machine_seconds) return kWait;
        if (presses < max_presses && nodes != nodes_at_press) return kPressAgain;
        if (real - first_press_real > give_up_real_seconds) return kGiveUp;
        return kWait;
    }
};

}  // namespace brisel::machines
