#pragma once
// The machines' turns within one move: who takes part, and the run of each participant in
// its slice of the move time, reading its info lines and its answer.
#include "ensemble/ensemble.h"
#include "ensemble/go_state.h"

namespace brisel::ensemble {

// Before the machines run: clears every entry's answer, drains every queue (counting late "bestmove"
// lines) and lists the participants: started, alive and owing no answer.
void ens_pick_participants(Ensemble& ens, GoState& g);

// The machines' turns: runs the participants one after another in their slices.
void ens_run_machines(Ensemble& ens, GoState& g);

// One line read during a machine's turn: an "info" line with " depth " updates the
// entry's depth and score; the info line of a unit's fallback marks the entry, so that the
// "bestmove" after it is not taken for a proposal. Returns true for a "bestmove" line, with
// its first word (at most 7 characters) in move (room 8).
bool ens_read_machine_line(MachineEntry& entry, const char* line, char* move);

}  // namespace brisel::ensemble
