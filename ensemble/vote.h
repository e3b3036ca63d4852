#pragma once
// The vote of one move: the legality check of the proposals, the distinct list, the judge
// call, the decision (the one-ply safety rule is machines/common/safety_move.h).
#include "ensemble/ensemble.h"
#include "ensemble/go_state.h"

namespace brisel::ensemble {

// The legality check: drops (with a journal line and an "info string") every proposal that is not a
// legal move of g.board, and lists the distinct legal ones in table order.
void ens_collect_proposals(Ensemble& ens, GoState& g);

// The judge call: asks the judge (judge_ms from the deadline, 1000 under "infinite").
void ens_call_judge(Ensemble& ens, GoState& g);

// The decision: the retained move, its decision word and the PV, from the distinct proposals
// and the judge's answer.
void ens_decide(Ensemble& ens, GoState& g);

}  // namespace brisel::ensemble
