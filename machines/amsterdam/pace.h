// Letting machine time pass: whole slices of 20 ms, and, while a search is paced, sleeps
// that keep machine time / Vitesse in step with real time.
#pragma once

namespace brisel::amsterdam {

// Runs duration_ms / 20 slices (integer division), pacing after each one.
void ams_pace(int duration_ms);

// The sleep after a slice, in whole milliseconds: the lead of machine time / vitesse over
// real time since the origins, when above 0.002 s; else 0.
int ams_pace_sleep_ms(double machine, double real, double machine_origin, double real_origin, double vitesse);

}  // namespace brisel::amsterdam
