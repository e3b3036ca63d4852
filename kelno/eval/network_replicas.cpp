/*
 * Keys shared network copies by content: the big network's hash goes into a zero seed first, then
 * the small one's.
 */
#include "kelno/eval/network_replicas.h"

#include "kelno/eval/content_hash.h"

namespace Kelno::Eval {

template <>
std::uint64_t replica_content_key<NNUE::Networks>(const NNUE::Networks& networks) {
    return NNUE::hash_combine(NNUE::hash_combine(0, networks.big.content_hash()),
                              networks.small.content_hash());
}

}  // namespace Kelno::Eval
