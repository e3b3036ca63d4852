// The seam between the search and the evaluation. The search keeps one evaluation state
// per thread (the networks' accumulator stack and refresh caches) and calls these plain
// functions, which the evaluation module linked into the program defines: no virtual
// dispatch on the search's path. Until the networks stand, the material and
// piece-square stand-in (library kelno_stand_in_evaluation) defines them.
#pragma once

#include <cstddef>

#include "kelno/search/move_records.h"
#include "kelno/search/score.h"

namespace kelno {

class Position;

// The engine's networks as the evaluation module defines them; opaque to the search.
struct EvaluationNetworks;

// One search thread's evaluation state; opaque to the search.
class ThreadEvaluation;

// The change records of a newly opened ply, for Position::make_move to fill. No threat
// record when the evaluation reads none: the move is then made without one.
struct PlyRecords {
    PieceChangeRecord* piece_changes;
    ThreatChangeRecord* threat_changes;  // may be null
};

// Built on the search thread itself (after its NUMA binding), for the networks' replica of
// that thread's node; the root entry is its only entry.
ThreadEvaluation* create_thread_evaluation(const EvaluationNetworks* networks, std::size_t numa_node);
void destroy_thread_evaluation(ThreadEvaluation* evaluation);
// The bytes one thread's evaluation holds (what create_thread_evaluation allocates).
std::size_t thread_evaluation_bytes();

// The searcher's reset: the refresh caches start afresh from the networks.
void reset_thread_evaluation(ThreadEvaluation& evaluation);

// The accumulator stack: back to its root entry at the start of every search (the networks
// do not change during a search); one ply opened before each move made (its threat record,
// if any, emptied) and closed after it.
void evaluation_reset_to_root(ThreadEvaluation& evaluation);
PlyRecords evaluation_push_ply(ThreadEvaluation& evaluation);
void evaluation_pop_ply(ThreadEvaluation& evaluation);

// The static evaluation of the position for the side to move, within +-31,506.
Value evaluate_for_search(ThreadEvaluation& evaluation, const Position& pos, int optimism);

// Makes sure the networks' replica of the node exists (built on a thread of that node).
void ensure_network_replica(const EvaluationNetworks* networks, std::size_t numa_node);

}  // namespace kelno
