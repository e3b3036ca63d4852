#pragma once
// How the ensemble reaches its machines: the reader thread of each machine's output, the
// thread that runs each machine's main, the wait for one answer, the start of the machines
// and the judge, and the speed setting.
#include "ensemble/ensemble.h"

namespace brisel::ensemble {

// Pops lines of the entry's queue until one begins with prefix: 1 with it in line (room
// 8,192), 0 once the deadline (seconds of ens_now) has passed with the queue empty. Every
// "bestmove" line popped lowers the entry's pending count.
int ens_machine_wait_line(MachineEntry& entry, const char* prefix, double deadline, char* line);

// Starts the present machines one after another, then the judge; drops those that miss
// their "uciok" or "readyok"; names the absent ones once; ends with the speed setting.
void ens_start_machines(Ensemble& ens);

// Sends "setoption name Vitesse value %.4f" with the machine speed factor to every
// machine, and journals the setting.
void ens_send_speed(Ensemble& ens);

}  // namespace brisel::ensemble
