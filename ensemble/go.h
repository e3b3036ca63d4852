#pragma once
// The ensemble's answer to "go": position, move time, machines, vote, judge and report.
#include "ensemble/ensemble.h"

namespace brisel::ensemble {

// Runs one "go" with its words (word 0 is "go"); ends with exactly one "bestmove" line.
void ens_go(Ensemble& ens, char** words, int count);

}  // namespace brisel::ensemble
