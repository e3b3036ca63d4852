// Hands the embedded network files to the evaluation.
#include "kelno/eval/builtin_networks.h"

extern "C" {
// Each pair marks a file's first byte and the position just past its last, so their difference is
// the size.
extern const unsigned char kelno_embedded_big_network[];
extern const unsigned char kelno_embedded_big_network_end[];
extern const unsigned char kelno_embedded_small_network[];
extern const unsigned char kelno_embedded_small_network_end[];
}

namespace Kelno::Eval::NNUE {

bool register_embedded_networks() {
    const BuiltinNetworkBytes big{
        kelno_embedded_big_network,
        static_cast<std::uint32_t>(kelno_embedded_big_network_end - kelno_embedded_big_network), true};
    const BuiltinNetworkBytes small{
        kelno_embedded_small_network,
        static_cast<std::uint32_t>(kelno_embedded_small_network_end - kelno_embedded_small_network), true};
    install_builtin_networks(big, small);
    return big.size > 0 && small.size > 0;
}

namespace {
// Nothing reads this constant; its initialiser does the work. The atomics it fills are
// constant-initialised, so no later start-up step can reset them.
[[maybe_unused]] const bool registered_at_start = register_embedded_networks();
}  // namespace

}  // namespace Kelno::Eval::NNUE
