// The two hash building blocks that name shared network copies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelno::Eval::NNUE {

// 64-bit FNV-1a in which every byte is taken as a signed 8-bit value, sign-extended to 64 bits
// before it is XORed in.
std::uint64_t fnv1a_signed_bytes(const void* data, std::size_t size);

// seed XOR (value + 0x9E3779B9 + (seed << 6) + (seed >> 2)), wrapping.
std::uint64_t hash_combine(std::uint64_t seed, std::uint64_t value);

}  // namespace Kelno::Eval::NNUE
