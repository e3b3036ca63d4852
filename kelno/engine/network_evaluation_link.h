// How the search reaches the networks: the engine's replicated network pair, handed to the
// search as its opaque EvaluationNetworks.
#pragma once

#include "kelno/eval/network_replicas.h"

namespace kelno {

struct EvaluationNetworks {
    Kelno::Eval::ReplicatedNetworks* replicas;
};

}  // namespace kelno
