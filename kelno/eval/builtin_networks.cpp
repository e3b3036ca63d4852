/*
 * Holds one process-wide record for each of the two built-in networks, handing out the stored
 * pointer rather than a copy of the bytes.
 */
#include "kelno/eval/builtin_networks.h"

#include <atomic>

namespace Kelno::Eval::NNUE {
namespace {

// Set once at start-up, before any engine loads a network; read-only afterwards.
std::atomic<const unsigned char*> big_data{nullptr}, small_data{nullptr};
std::atomic<std::uint32_t> big_size{0}, small_size{0};
std::atomic<bool> big_in_image{false}, small_in_image{false};

}  // namespace

void install_builtin_networks(BuiltinNetworkBytes big, BuiltinNetworkBytes small) {
    // The pointer is stored last and read first, so a reader that sees the first installed pointer
    // also sees its size and flag.
    big_size.store(big.size);
    big_in_image.store(big.in_program_image);
    big_data.store(big.data);
    small_size.store(small.size);
    small_in_image.store(small.in_program_image);
    small_data.store(small.data);
}

BuiltinNetworkBytes builtin_network_bytes(BuiltinNetworkKind kind) {
    if (kind == BuiltinNetworkKind::Big) return {big_data.load(), big_size.load(), big_in_image.load()};
    return {small_data.load(), small_size.load(), small_in_image.load()};
}

}  // namespace Kelno::Eval::NNUE
