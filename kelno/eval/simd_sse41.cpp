// 128-bit kernels (SSSE3 byte-pair multiplies, SSE4.1 sign extension). This file is compiled
// with -msse4.1 and runs only after a processor check; it calls no shared inline helpers (the
// row prefetch header gives each file a copy of its own), so no function compiled for this
// instruction set can stand in for one used elsewhere.
#include <immintrin.h>

#include <cstring>

#include "kelno/eval/set_bit_positions.h"
#include "kelno/eval/simd_kernels.h"
#include "kelno/eval/simd_row_prefetch.h"

namespace Kelno::Eval::NNUE {
namespace {

inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Four products of one group of four unsigned inputs summed per 32-bit lane: the pairs are
// added with 16-bit saturation, then the two pair sums exactly.
inline __m128i dot_group(__m128i inputs, __m128i weights) {
    // The operand order matters: _mm_maddubs_epi16 reads its first argument as unsigned bytes and
    // its second as signed ones. Multiplying by ones then widens the pair sums before adding them,
    // so two saturated sums of 32767 give 65534.
    return _mm_madd_epi16(_mm_maddubs_epi16(inputs, weights), _mm_set1_epi16(1));
}

// Repeats the four input bytes in each 32-bit lane, so that one register of weights serves four
// outputs. The memcpy reads them without any alignment requirement.
inline __m128i broadcast_group(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_set1_epi32(v);
}

void transform_features(const TransformInput& in, std::uint8_t* out) {
    const std::uint32_t half = in.width / 2;
    const __m128i zero = _mm_setzero_si128();
    const __m128i bound = _mm_set1_epi16(static_cast<short>(in.clamp_bound));
    for (int p = 0; p < 2; ++p) {
        const std::int16_t* first = in.first[p];
        const std::int16_t* second = in.second[p];
        // A step turns 16 columns into 16 output bytes, so half has to be a multiple of 16;
        // otherwise the last loads and the store run past the end of their range.
        for (std::uint32_t j = 0; j < half; j += 16) {
            __m128i bytes[2];
            for (int h = 0; h < 2; ++h) {
                const std::uint32_t c = j + 8 * h;
                __m128i a = load(first + c);
                __m128i b = load(first + c + half);
                if (second != nullptr) {
                    a = _mm_add_epi16(a, load(second + c));
                    b = _mm_add_epi16(b, load(second + c + half));
                }
                const __m128i x = _mm_min_epi16(_mm_max_epi16(a, zero), bound);
                const __m128i y = _mm_min_epi16(b, bound);  // a negative y makes the product negative
                // The high half of (x * 128) * y is x * y / 512 rounded down: for 255 and 255 it
                // is 8323200 >> 16 = 127. The shift fits 16 bits while the bound is at most 255. x
                // must be clamped at zero, or two negative factors would give a positive product;
                // a negative y is left to the pack below.
                bytes[h] = _mm_mulhi_epi16(_mm_slli_epi16(x, 7), y);
            }
            // The unsigned pack turns negative products into 0, which stands in for the missing
            // lower clamp of y, and keeps columns j to j + 15 in order.
            store(out + p * half + j, _mm_packus_epi16(bytes[0], bytes[1]));
        }
    }
}

std::uint32_t find_nonzero_groups(const std::uint8_t* in, std::uint32_t groups, std::uint16_t* list) {
    std::uint32_t count = 0;
    const __m128i zero = _mm_setzero_si128();
    for (std::uint32_t m = 0; m < groups / 8; ++m) {
        const __m128i lo = _mm_cmpeq_epi32(load(in + m * 32), zero);
        const __m128i hi = _mm_cmpeq_epi32(load(in + m * 32 + 16), zero);
        // A set bit marks a group whose four bytes are all zero, with groups 0 to 3 in the low
        // half and 4 to 7 above. The inversion therefore has to be cut to eight bits before it can
        // index the table.
        const unsigned zeros = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lo))) |
                               static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(hi))) << 4;
        const unsigned mask = ~zeros & 0xFFu;
        const __m128i row = load(kSetBitPositions.rows[mask]);
        // Stores eight 16-bit entries whatever the mask, so list must have room for groups
        // entries; those beyond the popcount are overwritten by the next block.
        store(list + count, _mm_add_epi16(row, _mm_set1_epi16(static_cast<short>(8 * m))));
        count += static_cast<std::uint32_t>(__builtin_popcount(mask));
    }
    return count;
}

void affine_1_sparse(const std::uint8_t* in, const std::uint16_t* list, std::uint32_t count,
                     const std::int8_t* weights, const std::int32_t* biases, std::int32_t* out) {
    __m128i acc[4];
    for (int i = 0; i < 4; ++i) acc[i] = load(biases + 4 * i);
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t g = list[n];
        const __m128i x = broadcast_group(in + 4 * g);
        const std::int8_t* w = weights + g * 64;
        // Register i holds outputs 4 * i to 4 * i + 3, and their weights for this group are the 16
        // bytes at w + 16 * i. The totals stay in registers until the list is used up.
        for (int i = 0; i < 4; ++i) acc[i] = _mm_add_epi32(acc[i], dot_group(x, load(w + 16 * i)));
    }
    for (int i = 0; i < 4; ++i) store(out + 4 * i, acc[i]);
}

void affine_2(const std::uint8_t* in, const std::int8_t* weights, const std::int32_t* biases,
              std::int32_t* out) {
    __m128i acc[8];
    for (int i = 0; i < 8; ++i) acc[i] = load(biases + 4 * i);
    for (unsigned g = 0; g < 8; ++g) {
        const __m128i x = broadcast_group(in + 4 * g);
        const std::int8_t* w = weights + g * 128;
        for (int i = 0; i < 8; ++i) acc[i] = _mm_add_epi32(acc[i], dot_group(x, load(w + 16 * i)));
    }
    for (int i = 0; i < 8; ++i) store(out + 4 * i, acc[i]);
}

// Columns in chunks of 64 values (eight registers) held while every row is applied.
void apply_rows_i16(std::int16_t* dst, const std::int16_t* src, std::uint32_t width,
                    const std::int16_t* const* add, std::uint32_t add_count, const std::int16_t* const* sub,
                    std::uint32_t sub_count) {
    for (std::uint32_t c = 0; c < width; c += 64) {
        // The requested addresses may lie past the end of a row in the last chunks; a prefetch is
        // only a hint and does not fault. For 16-bit rows it covers two cache lines per row, for
        // byte rows one.
        prefetch_rows_ahead<64>(add, add_count, c);
        prefetch_rows_ahead<64>(sub, sub_count, c);
        __m128i v[8];
        // The chunk is loaded whole before it is stored, so dst may be src itself. Width has to be
        // a multiple of 64, as there is no loop for a remainder.
        for (int i = 0; i < 8; ++i) v[i] = load(src + c + 8 * i);
        for (std::uint32_t r = 0; r < add_count; ++r)
            for (int i = 0; i < 8; ++i) v[i] = _mm_add_epi16(v[i], load(add[r] + c + 8 * i));
        for (std::uint32_t r = 0; r < sub_count; ++r)
            for (int i = 0; i < 8; ++i) v[i] = _mm_sub_epi16(v[i], load(sub[r] + c + 8 * i));
        for (int i = 0; i < 8; ++i) store(dst + c + 8 * i, v[i]);
    }
}

void apply_rows_i8(std::int16_t* dst, const std::int16_t* src, std::uint32_t width,
                   const std::int8_t* const* add, std::uint32_t add_count, const std::int8_t* const* sub,
                   std::uint32_t sub_count) {
    for (std::uint32_t c = 0; c < width; c += 64) {
        prefetch_rows_ahead<64>(add, add_count, c);
        prefetch_rows_ahead<64>(sub, sub_count, c);
        __m128i v[8];
        for (int i = 0; i < 8; ++i) v[i] = load(src + c + 8 * i);
        for (std::uint32_t r = 0; r < add_count; ++r)
            for (int i = 0; i < 4; ++i) {
                // One load of 16 byte weights feeds two registers. The sign extension reads the
                // low eight bytes, so the upper eight are shifted down for the second register.
                const __m128i bytes = load(add[r] + c + 16 * i);
                v[2 * i] = _mm_add_epi16(v[2 * i], _mm_cvtepi8_epi16(bytes));
                v[2 * i + 1] = _mm_add_epi16(v[2 * i + 1], _mm_cvtepi8_epi16(_mm_srli_si128(bytes, 8)));
            }
        for (std::uint32_t r = 0; r < sub_count; ++r)
            for (int i = 0; i < 4; ++i) {
                const __m128i bytes = load(sub[r] + c + 16 * i);
                v[2 * i] = _mm_sub_epi16(v[2 * i], _mm_cvtepi8_epi16(bytes));
                v[2 * i + 1] = _mm_sub_epi16(v[2 * i + 1], _mm_cvtepi8_epi16(_mm_srli_si128(bytes, 8)));
            }
        for (int i = 0; i < 8; ++i) store(dst + c + 8 * i, v[i]);
    }
}

const SimdKernels kSse41 = {SimdLevel::Sse41,    "sse4.1",        255,      transform_features,
                            find_nonzero_groups, affine_1_sparse, affine_2, apply_rows_i16,
                            apply_rows_i8};

}  // namespace

// No processor check is made here; it must come before any kernel in the table is called.
const SimdKernels* sse41_kernels() { return &kSse41; }

}  // namespace Kelno::Eval::NNUE
