// 512-bit kernels (AVX-512 F and BW), included by exactly two translation units: one built for
// AVX-512 BW, and one built with VNNI as well, which defines KELNO_EVAL_VNNI and takes the
// four-byte dot products of the hidden layers in one instruction. Each includer gets its own
// copies in an unnamed namespace, compiled for its own instruction set; no other file calls
// them.
//
// With VNNI the four products of a group are summed exactly, where the byte-pair multiply
// saturates each pair to 16 bits. The two agree whenever no pair can saturate: for input bytes
// of at most 127 (what the feature transform and the activations produce),
// |a0 w0 + a1 w1| <= 2 * 127 * 128 = 32512. That table declares this limit.
#include <immintrin.h>

#include <cstring>

#include "kelno/eval/set_bit_positions.h"
#include "kelno/eval/simd_kernels.h"
#include "kelno/eval/simd_row_prefetch.h"

namespace Kelno::Eval::NNUE {
namespace {

inline __m512i load(const void* p) { return _mm512_loadu_si512(p); }
inline __m256i load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, __m512i v) { _mm512_storeu_si512(p, v); }

// acc + the four products of each 32-bit lane's input group with its weights.
inline __m512i add_dot_group(__m512i acc, __m512i inputs, __m512i weights) {
#if defined(KELNO_EVAL_VNNI)
    return _mm512_dpbusd_epi32(acc, inputs, weights);
#else
    return _mm512_add_epi32(acc,
                            _mm512_madd_epi16(_mm512_maddubs_epi16(inputs, weights), _mm512_set1_epi16(1)));
#endif
}

inline __m512i broadcast_group(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm512_set1_epi32(v);
}

void transform_features(const TransformInput& in, std::uint8_t* out) {
    const std::uint32_t half = in.width / 2;  // 512 or 64: whole steps of 64 columns
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bound = _mm512_set1_epi16(static_cast<short>(in.clamp_bound));
    // The pack works within 128-bit lanes; this order of 64-bit parts restores the columns.
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    for (int p = 0; p < 2; ++p) {
        const std::int16_t* first = in.first[p];
        const std::int16_t* second = in.second[p];
        for (std::uint32_t j = 0; j < half; j += 64) {
            __m512i words[2];
            for (int h = 0; h < 2; ++h) {
                const std::uint32_t c = j + 32 * h;
                __m512i a = load(first + c);
                __m512i b = load(first + c + half);
                if (second != nullptr) {
                    a = _mm512_add_epi16(a, load(second + c));
                    b = _mm512_add_epi16(b, load(second + c + half));
                }
                const __m512i x = _mm512_min_epi16(_mm512_max_epi16(a, zero), bound);
                const __m512i y = _mm512_min_epi16(b, bound);
                words[h] = _mm512_mulhi_epi16(_mm512_slli_epi16(x, 7), y);
            }
            const __m512i packed = _mm512_packus_epi16(words[0], words[1]);
            // The zero-masked form: the plain one trips a false uninitialised-value warning.
            store(out + p * half + j, _mm512_maskz_permutexvar_epi64(0xFF, order, packed));
        }
    }
}

// Appends the groups of one 8-bit mask (groups base .. base + 7); writes a whole row of eight.
inline std::uint32_t append_groups(std::uint16_t* list, std::uint32_t count, unsigned mask,
                                   std::uint32_t base) {
    const __m128i row = load128(kSetBitPositions.rows[mask]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(list + count),
                     _mm_add_epi16(row, _mm_set1_epi16(static_cast<short>(base))));
    return count + static_cast<std::uint32_t>(__builtin_popcount(mask));
}

std::uint32_t find_nonzero_groups(const std::uint8_t* in, std::uint32_t groups, std::uint16_t* list) {
    std::uint32_t count = 0;
    std::uint32_t m = 0;
    for (; m + 16 <= groups; m += 16) {
        const unsigned mask = _mm512_test_epi32_mask(load(in + 4 * m), load(in + 4 * m));
        count = append_groups(list, count, mask & 0xFFu, m);
        count = append_groups(list, count, mask >> 8, m + 8);
    }
    if (m < groups) {  // a last row of eight
        const __m256i eq = _mm256_cmpeq_epi32(load256(in + 4 * m), _mm256_setzero_si256());
        const unsigned mask = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(eq))) & 0xFFu;
        count = append_groups(list, count, mask, m);
    }
    return count;
}

void affine_1_sparse(const std::uint8_t* in, const std::uint16_t* list, std::uint32_t count,
                     const std::int8_t* weights, const std::int32_t* biases, std::int32_t* out) {
    // Two sums, so that successive groups do not wait on each other; wrapping sums in any order.
    __m512i acc0 = load(biases), acc1 = _mm512_setzero_si512();
    auto group = [&](std::uint32_t n) { return broadcast_group(in + 4 * list[n]); };
    auto group_weights = [&](std::uint32_t n) { return load(weights + list[n] * 64); };
    std::uint32_t n = 0;
    for (; n + 2 <= count; n += 2) {
        acc0 = add_dot_group(acc0, group(n), group_weights(n));
        acc1 = add_dot_group(acc1, group(n + 1), group_weights(n + 1));
    }
    if (n < count) acc0 = add_dot_group(acc0, group(n), group_weights(n));
    store(out, _mm512_add_epi32(acc0, acc1));
}

void affine_2(const std::uint8_t* in, const std::int8_t* weights, const std::int32_t* biases,
              std::int32_t* out) {
    __m512i acc0 = load(biases);
    __m512i acc1 = load(biases + 16);
    for (unsigned g = 0; g < 8; ++g) {
        const __m512i x = broadcast_group(in + 4 * g);
        const std::int8_t* w = weights + g * 128;
        acc0 = add_dot_group(acc0, x, load(w));
        acc1 = add_dot_group(acc1, x, load(w + 64));
    }
    store(out, acc0);
    store(out + 16, acc1);
}

constexpr std::uint32_t kChunk = 128;  // columns per pass: four registers

// 32 columns of a row as 16-bit values: int16 rows as they are, int8 rows sign-extended.
inline __m512i load_row(const std::int16_t* p) { return load(p); }
inline __m512i load_row(const std::int8_t* p) { return _mm512_cvtepi8_epi16(load256(p)); }

template <typename Row>
void apply_rows(std::int16_t* dst, const std::int16_t* src, std::uint32_t width, const Row* const* add,
                std::uint32_t add_count, const Row* const* sub, std::uint32_t sub_count) {
    for (std::uint32_t c = 0; c < width; c += kChunk) {
        prefetch_rows_ahead<kChunk>(add, add_count, c);
        prefetch_rows_ahead<kChunk>(sub, sub_count, c);
        __m512i v[4];
        for (int i = 0; i < 4; ++i) v[i] = load(src + c + 32 * i);
        for (std::uint32_t r = 0; r < add_count; ++r)
            for (int i = 0; i < 4; ++i) v[i] = _mm512_add_epi16(v[i], load_row(add[r] + c + 32 * i));
        for (std::uint32_t r = 0; r < sub_count; ++r)
            for (int i = 0; i < 4; ++i) v[i] = _mm512_sub_epi16(v[i], load_row(sub[r] + c + 32 * i));
        for (int i = 0; i < 4; ++i) store(dst + c + 32 * i, v[i]);
    }
}

void apply_rows_i16(std::int16_t* dst, const std::int16_t* src, std::uint32_t width,
                    const std::int16_t* const* add, std::uint32_t add_count, const std::int16_t* const* sub,
                    std::uint32_t sub_count) {
    apply_rows(dst, src, width, add, add_count, sub, sub_count);
}

void apply_rows_i8(std::int16_t* dst, const std::int16_t* src, std::uint32_t width,
                   const std::int8_t* const* add, std::uint32_t add_count, const std::int8_t* const* sub,
                   std::uint32_t sub_count) {
    apply_rows(dst, src, width, add, add_count, sub, sub_count);
}

}  // namespace
}  // namespace Kelno::Eval::NNUE
