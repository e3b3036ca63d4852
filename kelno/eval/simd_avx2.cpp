// 256-bit kernels. Compiled with -mavx2 and run only after a processor check; like the
// 128-bit file it calls no shared inline helpers (the row prefetch header gives each file a
// copy of its own).
#include <immintrin.h>

#include <cstring>

#include "kelno/eval/set_bit_positions.h"
#include "kelno/eval/simd_kernels.h"
#include "kelno/eval/simd_row_prefetch.h"

namespace Kelno::Eval::NNUE {
namespace {

inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// The first operand is read as unsigned bytes and the second as signed, so the arguments cannot be
// swapped. Inputs 1, 2, 3, 4 with weights 10, -1, 2, 5 give the pair sums 8 and 26, and the
// multiply by ones widens and adds them to 34 in one 32-bit lane. A pair sum beyond 16 bits
// saturates.
inline __m256i dot_group(__m256i inputs, __m256i weights) {
    return _mm256_madd_epi16(_mm256_maddubs_epi16(inputs, weights), _mm256_set1_epi16(1));
}

// Copies the four bytes through memcpy because p need not be aligned for an int32; every lane then
// holds the same group in memory order.
inline __m256i broadcast_group(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm256_set1_epi32(v);
}

// Multiplies the lower half of each view's accumulation by its upper half, column by column, so L
// columns per view become L/2 bytes. Each step covers 32 columns, so half must be a multiple of
// 32.
void transform_features(const TransformInput& in, std::uint8_t* out) {
    const std::uint32_t half = in.width / 2;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bound = _mm256_set1_epi16(static_cast<short>(in.clamp_bound));
    for (int p = 0; p < 2; ++p) {
        const std::int16_t* first = in.first[p];
        const std::int16_t* second = in.second[p];
        for (std::uint32_t j = 0; j < half; j += 32) {
            __m256i words[2];
            for (int h = 0; h < 2; ++h) {
                const std::uint32_t c = j + 16 * h;
                __m256i a = load(first + c);
                __m256i b = load(first + c + half);
                if (second != nullptr) {
                    // The two accumulations are summed before the clamp: -50 and 80 must give 30,
                    // not the 80 that clamping each part first would give.
                    a = _mm256_add_epi16(a, load(second + c));
                    b = _mm256_add_epi16(b, load(second + c + half));
                }
                const __m256i x = _mm256_min_epi16(_mm256_max_epi16(a, zero), bound);
                // No lower bound is needed here: x is not negative, so a negative b gives a
                // product of at most zero, which the unsigned pack turns into 0.
                const __m256i y = _mm256_min_epi16(b, bound);
                // Shifting by 7 and keeping the high 16 bits yields x * y / 512, rounded down: 255
                // * 255 becomes 127. The shifted x is at most 255 * 128 = 32640, which still fits
                // a signed 16-bit lane.
                words[h] = _mm256_mulhi_epi16(_mm256_slli_epi16(x, 7), y);
            }
            // The pack works within 128-bit lanes; the permutation restores the column order.
            const __m256i packed = _mm256_packus_epi16(words[0], words[1]);
            store(out + p * half + j, _mm256_permute4x64_epi64(packed, 0xD8));
        }
    }
}

std::uint32_t find_nonzero_groups(const std::uint8_t* in, std::uint32_t groups, std::uint16_t* list) {
    std::uint32_t count = 0;
    for (std::uint32_t m = 0; m < groups / 8; ++m) {
        const __m256i eq = _mm256_cmpeq_epi32(load(in + m * 32), _mm256_setzero_si256());
        // The comparison marks the zero groups, so the mask is inverted; the AND drops the upper
        // bits that the inversion sets.
        const unsigned mask = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(eq))) & 0xFFu;
        const __m128i row = load128(kSetBitPositions.rows[mask]);
        // Stores all eight entries but advances count by the set bits only, so the next store
        // overwrites the padding. With m = 2 and mask 5 the entries 16 and 18 are kept. This is
        // why list needs spare room at its end.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list + count),
                         _mm_add_epi16(row, _mm_set1_epi16(static_cast<short>(8 * m))));
        count += static_cast<std::uint32_t>(__builtin_popcount(mask));
    }
    return count;
}

// Groups that are not listed hold only zero bytes and would add nothing, so skipping them leaves
// the sums unchanged. With count 0 the output equals the biases.
void affine_1_sparse(const std::uint8_t* in, const std::uint16_t* list, std::uint32_t count,
                     const std::int8_t* weights, const std::int32_t* biases, std::int32_t* out) {
    __m256i acc0 = load(biases);
    __m256i acc1 = load(biases + 8);
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t g = list[n];
        const __m256i x = broadcast_group(in + 4 * g);
        // Each group owns 64 weight bytes, four for each of the 16 outputs: group 3 uses bytes 192
        // to 255.
        const std::int8_t* w = weights + g * 64;
        acc0 = _mm256_add_epi32(acc0, dot_group(x, load(w)));
        acc1 = _mm256_add_epi32(acc1, dot_group(x, load(w + 32)));
    }
    store(out, acc0);
    store(out + 8, acc1);
}

// Visits all eight input groups without a list. A group has 128 weight bytes, four for each of 32
// outputs, spread over four registers of eight sums.
void affine_2(const std::uint8_t* in, const std::int8_t* weights, const std::int32_t* biases,
              std::int32_t* out) {
    __m256i acc[4];
    for (int i = 0; i < 4; ++i) acc[i] = load(biases + 8 * i);
    for (unsigned g = 0; g < 8; ++g) {
        const __m256i x = broadcast_group(in + 4 * g);
        const std::int8_t* w = weights + g * 128;
        for (int i = 0; i < 4; ++i) acc[i] = _mm256_add_epi32(acc[i], dot_group(x, load(w + 32 * i)));
    }
    for (int i = 0; i < 4; ++i) store(out + 8 * i, acc[i]);
}

// Takes 64 columns at a time through all rows, so src is read and dst written once per block. A
// block is fully loaded before it is stored, which lets dst equal src. The width must be a
// multiple of 64, as there is no loop for a remainder.
void apply_rows_i16(std::int16_t* dst, const std::int16_t* src, std::uint32_t width,
                    const std::int16_t* const* add, std::uint32_t add_count, const std::int16_t* const* sub,
                    std::uint32_t sub_count) {
    for (std::uint32_t c = 0; c < width; c += 64) {
        prefetch_rows_ahead<64>(add, add_count, c);
        prefetch_rows_ahead<64>(sub, sub_count, c);
        __m256i v[4];
        for (int i = 0; i < 4; ++i) v[i] = load(src + c + 16 * i);
        for (std::uint32_t r = 0; r < add_count; ++r)
            for (int i = 0; i < 4; ++i) v[i] = _mm256_add_epi16(v[i], load(add[r] + c + 16 * i));
        for (std::uint32_t r = 0; r < sub_count; ++r)
            for (int i = 0; i < 4; ++i) v[i] = _mm256_sub_epi16(v[i], load(sub[r] + c + 16 * i));
        for (int i = 0; i < 4; ++i) store(dst + c + 16 * i, v[i]);
    }
}

// Follows the same block scheme as apply_rows_i16, but a row has one byte per column, so 16 bytes
// are loaded and sign-extended to fill a register of 16 columns.
void apply_rows_i8(std::int16_t* dst, const std::int16_t* src, std::uint32_t width,
                   const std::int8_t* const* add, std::uint32_t add_count, const std::int8_t* const* sub,
                   std::uint32_t sub_count) {
    for (std::uint32_t c = 0; c < width; c += 64) {
        prefetch_rows_ahead<64>(add, add_count, c);
        prefetch_rows_ahead<64>(sub, sub_count, c);
        __m256i v[4];
        for (int i = 0; i < 4; ++i) v[i] = load(src + c + 16 * i);
        for (std::uint32_t r = 0; r < add_count; ++r)
            for (int i = 0; i < 4; ++i)
                v[i] = _mm256_add_epi16(v[i], _mm256_cvtepi8_epi16(load128(add[r] + c + 16 * i)));
        for (std::uint32_t r = 0; r < sub_count; ++r)
            for (int i = 0; i < 4; ++i)
                v[i] = _mm256_sub_epi16(v[i], _mm256_cvtepi8_epi16(load128(sub[r] + c + 16 * i)));
        for (int i = 0; i < 4; ++i) store(dst + c + 16 * i, v[i]);
    }
}

// Initialised by position, so the entries must follow the member order of SimdKernels.
const SimdKernels kAvx2 = {SimdLevel::Avx2,     "avx2",          255,      transform_features,
                           find_nonzero_groups, affine_1_sparse, affine_2, apply_rows_i16,
                           apply_rows_i8};

}  // namespace

const SimdKernels* avx2_kernels() { return &kAvx2; }

}  // namespace Kelno::Eval::NNUE
