// The content hash of a loaded network: names the shared copy of the networks, so processes
// with the same networks find the same copy.
#include "kelno/eval/content_hash.h"

#include "kelno/eval/network.h"

namespace Kelno::Eval::NNUE {

std::uint64_t fnv1a_signed_bytes(const void* data, std::size_t size) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const auto* bytes = static_cast<const signed char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(bytes[i]));
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::uint64_t hash_combine(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9E3779B9ull + (seed << 6) + (seed >> 2));
}

namespace {

template <typename T>
std::uint64_t hash_of(const T& array) {
    return fnv1a_signed_bytes(&array, sizeof array);
}

std::uint64_t hash_of_text(const BoundedText& text) { return fnv1a_signed_bytes(text.text, text.length); }

template <std::uint32_t L>
std::uint64_t layer_stack_hash(const LayerStack<L>& stack) {
    const auto c = hash_combine;
    const std::uint64_t a1 =
        c(c(c(0, hash_of(stack.affine_1_biases)), hash_of(stack.affine_1_weights)), 0xCC03DAF4u);
    std::uint64_t s = c(0, a1);
    s = c(s, 0xF1C49E80u);
    s = c(s, 0xF1C49E80u);
    const std::uint64_t a2 =
        c(c(c(0, hash_of(stack.affine_2_biases)), hash_of(stack.affine_2_weights)), 0xCC03DB04u);
    s = c(s, a2);
    s = c(s, 0xF1C49E80u);
    const std::uint64_t a3 =
        c(c(c(0, hash_of(stack.affine_3_bias)), hash_of(stack.affine_3_weights)), 0xCC03DAE5u);
    s = c(s, a3);
    return c(s, Architecture<L>::layer_stack_hash);
}

}  // namespace

// Memory is hashed as it lies; on the little-endian hosts this program runs on that is the
// little-endian byte order the hash is defined over.
template <std::uint32_t L>
std::uint64_t Network<L>::content_hash() const {
    if (!initialised) return 0;
    const auto c = hash_combine;
    const std::uint64_t t = c(c(c(c(0, hash_of(transformer.biases)), hash_of(transformer.weights)),
                                hash_of(transformer.psqt_weights)),
                              Arch::transformer_hash);
    std::uint64_t h = c(0, t);
    for (const LayerStack<L>& stack : stacks) h = c(h, layer_stack_hash(stack));
    const std::uint64_t n =
        c(c(c(0, hash_of_text(file_info.default_name)), hash_of_text(file_info.current_name)),
          hash_of_text(file_info.description));
    h = c(h, n);
    return c(h, static_cast<std::uint64_t>(builtin_kind));
}

template std::uint64_t Network<kBigWidth>::content_hash() const;
template std::uint64_t Network<kSmallWidth>::content_hash() const;

}  // namespace Kelno::Eval::NNUE
