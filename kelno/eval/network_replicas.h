// The engine's replicated network pair: one copy per NUMA node, shared between processes of
// the same program with the same networks.
//
//   NumaReplicaRegistry registry(NumaConfig::detect_system_nodes(
//       NumaDetectionPolicy::bundled_l3_domains(32), true));
//   ReplicatedNetworks replicas(registry, loaded_networks);
//   const NNUE::Networks& mine = replicas.node_replica(thread_node_index);  // per evaluation
#pragma once

#include "kelno/eval/network.h"
#include "kelno/eval/numa_replication.h"

namespace Kelno::Eval {

// hash_combine(hash_combine(0, big content hash), small content hash).
template <>
std::uint64_t replica_content_key<NNUE::Networks>(const NNUE::Networks& networks);

using ReplicatedNetworks = LazyNumaReplicatedSystemWide<NNUE::Networks>;

}  // namespace Kelno::Eval
