// Little-endian fields of the network stream, assembled byte by byte so that the stream is the
// same on any host.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace Kelno::Eval::NNUE {

inline bool read_u32(std::istream& in, std::uint32_t& value) {
    unsigned char b[4];
    in.read(reinterpret_cast<char*>(b), 4);
    // A short read returns before the assignment, leaving the caller's value unchanged.
    if (!in) return false;
    // The first byte is the lowest: 01 02 00 00 gives 513. Widening to 32 bits before shifting
    // keeps the top byte out of a signed int's sign bit.
    value = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
            std::uint32_t{b[3]} << 24;
    return true;
}

inline void write_u32(std::ostream& out, std::uint32_t value) {
    const char b[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.write(b, 4);
}

// On failure the elements read so far have already been overwritten.
inline bool read_i32_array(std::istream& in, std::int32_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = 0;
        if (!read_u32(in, v)) return false;
        values[i] = static_cast<std::int32_t>(v);
    }
    return true;
}

inline void write_i32_array(std::ostream& out, const std::int32_t* values, std::size_t count) {
    // Write errors show only in the stream's state, which the caller has to check.
    for (std::size_t i = 0; i < count; ++i) write_u32(out, static_cast<std::uint32_t>(values[i]));
}

}  // namespace Kelno::Eval::NNUE
