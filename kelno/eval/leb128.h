// Signed LEB128 blocks ("COMPRESSED_LEB128" marker, byte count, minimal signed encodings), the
// form in which a network file carries its feature-transformer arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>

namespace Kelno::Eval::NNUE {

inline constexpr char kLeb128Marker[] = "COMPRESSED_LEB128";
inline constexpr std::size_t kLeb128MarkerLength = 17;

// Reads one block whose values fill the given arrays one after another (the big network's PSQT
// block fills two). Fails on a stream error and on values that run past the block's byte count.
bool read_leb128(std::istream& in, std::span<std::int16_t> destination);
bool read_leb128(std::istream& in, std::span<std::int32_t> destination);
bool read_leb128(std::istream& in, std::span<std::int32_t> first, std::span<std::int32_t> second);

// Writes the values of the given arrays, one after another, as one block.
bool write_leb128(std::ostream& out, std::span<const std::int16_t> source);
bool write_leb128(std::ostream& out, std::span<const std::int32_t> source);
bool write_leb128(std::ostream& out, std::span<const std::int32_t> first,
                  std::span<const std::int32_t> second);

// Bytes the minimal signed encoding of one value takes.
std::size_t leb128_encoded_size(std::int32_t value);

}  // namespace Kelno::Eval::NNUE
