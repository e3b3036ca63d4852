// Explicit prefetch of weight rows for the row kernels. The kernels walk the rows chunk by chunk
// across all rows, a pattern the hardware prefetcher follows poorly, so each row's lines a few
// chunks ahead are requested while the current chunk is summed (the gatherer has requested the
// first ones). Included only by the vector kernel files: the unnamed namespace gives each of
// them its own copy, compiled for its own instruction set, so no copy built for a wider set can
// stand in for another.
#pragma once

#include <cstdint>

namespace Kelno::Eval::NNUE {
namespace {

constexpr std::uint32_t kRowPrefetchDistance = 512;  // bytes ahead of the chunk being summed

template <std::uint32_t ChunkColumns, typename Row>
inline void prefetch_rows_ahead(const Row* const* rows, std::uint32_t count, std::uint32_t column) {
    for (std::uint32_t r = 0; r < count; ++r) {
        const char* at = reinterpret_cast<const char*>(rows[r] + column) + kRowPrefetchDistance;
        for (std::uint32_t b = 0; b < ChunkColumns * sizeof(Row); b += 64) __builtin_prefetch(at + b);
    }
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
