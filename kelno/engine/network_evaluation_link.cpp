// The search's evaluation calls on the networks: each search thread keeps its accumulator
// stack and refresh cache, and reads the network replica of its own NUMA node.
#include "kelno/engine/network_evaluation_link.h"

#include "kelno/eval/accumulators.h"
#include "kelno/eval/static_evaluation.h"
#include "kelno/search/evaluation.h"

namespace kelno {

namespace NNUE = Kelno::Eval::NNUE;

class ThreadEvaluation {
  public:
    ThreadEvaluation(const EvaluationNetworks* networks, std::size_t node)
        : source(networks), numa_node(node) {}

    const NNUE::Networks& networks() const { return source->replicas->node_replica(numa_node); }

    // Back to the root entry. The networks stay as they are for a whole search: threat changes
    // are recorded only when the big network reads them.
    void reset_to_root() { accumulators.reset_to_root(!networks().big.threat_weights_zero); }

    const EvaluationNetworks* source;
    std::size_t numa_node;
    NNUE::PlyAccumulators accumulators;
    NNUE::AccumulatorRefreshCache refresh_cache;
};

ThreadEvaluation* create_thread_evaluation(const EvaluationNetworks* networks, std::size_t numa_node) {
    auto* evaluation = new ThreadEvaluation(networks, numa_node);
    evaluation->reset_to_root();
    evaluation->refresh_cache.clear(evaluation->networks());
    return evaluation;
}

void destroy_thread_evaluation(ThreadEvaluation* evaluation) { delete evaluation; }

std::size_t thread_evaluation_bytes() { return sizeof(ThreadEvaluation); }

void reset_thread_evaluation(ThreadEvaluation& evaluation) {
    evaluation.refresh_cache.clear(evaluation.networks());
}

void evaluation_reset_to_root(ThreadEvaluation& evaluation) { evaluation.reset_to_root(); }

PlyRecords evaluation_push_ply(ThreadEvaluation& evaluation) {
    const NNUE::PlyAccumulators::ChangeRecords records = evaluation.accumulators.push_ply();
    return {&records.piece_change, records.threat_change};
}

void evaluation_pop_ply(ThreadEvaluation& evaluation) { evaluation.accumulators.pop_ply(); }

Value evaluate_for_search(ThreadEvaluation& evaluation, const Position& pos, int optimism) {
    return NNUE::static_evaluation(evaluation.networks(), pos, evaluation.accumulators,
                                   evaluation.refresh_cache, optimism);
}

void ensure_network_replica(const EvaluationNetworks* networks, std::size_t numa_node) {
    networks->replicas->node_replica(numa_node);
}

}  // namespace kelno
