#pragma once
// The report of one move: the "info string" lines of every machine and of the judge, the
// "info multipv" lines, the time bank, the move's journal line and "bestmove".
#include <cstddef>

#include "ensemble/ensemble.h"
#include "ensemble/go_state.h"

namespace brisel::ensemble {

// The end of a "go": the report of the move, the time bank, the journal line and "bestmove".
void ens_report_move(Ensemble& ens, GoState& g);

// The depth reported for the retained move: the deepest machine that proposed it, else the
// judge's; at least 1.
int ens_report_depth(const Ensemble& ens, const GoState& g);

// A machine's score as the "info string" line shows it: "#3", "+0.35" or "?".
void ens_machine_eval_text(const MachineEntry& e, char* out, std::size_t room);
// A machine's score in UCI form: "score mate 3" or "score cp 35" (0 without a score).
void ens_machine_score_uci(const MachineEntry& e, char* out, std::size_t room);

}  // namespace brisel::ensemble
