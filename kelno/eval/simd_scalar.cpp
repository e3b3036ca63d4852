// The reference kernels: plain integer arithmetic, exactly as the layer and accumulator rules
// state them.
#include <algorithm>

#include "kelno/eval/simd_kernels.h"
#include "kelno/eval/set_bit_positions.h"

namespace Kelno::Eval::NNUE {
namespace {

// Two byte products can leave the 16-bit range: 255 * 127 twice gives 64770, which becomes 32767
// here, and 255 * -128 twice gives -65280, which becomes -32768.
std::int32_t saturate16(std::int32_t v) { return std::clamp(v, -32768, 32767); }

// Two adjacent products summed with 16-bit saturation, as the byte-pair multiply does.
std::int32_t pair_sum(std::uint8_t a0, std::int8_t w0, std::uint8_t a1, std::int8_t w1) {
    return saturate16(std::int32_t{a0} * w0 + std::int32_t{a1} * w1);
}

void transform_features(const TransformInput& in, std::uint8_t* out) {
    const std::uint32_t half = in.width / 2;
    for (int p = 0; p < 2; ++p) {
        const std::int16_t* first = in.first[p];
        const std::int16_t* second = in.second[p];
        for (std::uint32_t j = 0; j < half; ++j) {
            std::int16_t a = first[j];
            std::int16_t b = first[j + half];
            // A null second means that first alone is the sum. Otherwise the two are added modulo
            // 65536 through unsigned types, which keeps the wrap defined and equal to a 16-bit
            // vector add.
            if (second != nullptr) {
                a = static_cast<std::int16_t>(static_cast<std::uint16_t>(a) +
                                              static_cast<std::uint16_t>(second[j]));
                b = static_cast<std::int16_t>(static_cast<std::uint16_t>(b) +
                                              static_cast<std::uint16_t>(second[j + half]));
            }
            const int x = std::clamp<int>(a, 0, in.clamp_bound);
            const int y = std::clamp<int>(b, 0, in.clamp_bound);
            // Both factors are clamped to zero or more, so the division rounds down. With a bound
            // of 255 the largest result is 65025 / 512 = 127.
            out[p * half + j] = static_cast<std::uint8_t>((x * y) / 512);
        }
    }
}

// Groups are scanned in blocks of eight, so the whole input is covered only when groups is a
// multiple of eight.
std::uint32_t find_nonzero_groups(const std::uint8_t* in, std::uint32_t groups, std::uint16_t* list) {
    std::uint32_t count = 0;
    for (std::uint32_t m = 0; m < groups / 8; ++m) {
        unsigned mask = 0;
        for (unsigned t = 0; t < 8; ++t) {
            const std::uint8_t* g = in + (m * 8 + t) * 4;
            if ((g[0] | g[1] | g[2] | g[3]) != 0) mask |= 1u << t;
        }
        const std::uint16_t* row = kSetBitPositions.rows[mask];
        // Eight entries are written although count advances by the set bits alone; the next block
        // overwrites the surplus. Since count is at most 8 * m here, list needs room for groups
        // entries, not just for those found. Nonzero groups 0 and 2 of block 2 become 16 and 18.
        for (unsigned e = 0; e < 8; ++e) list[count + e] = static_cast<std::uint16_t>(row[e] + 8 * m);
        count += static_cast<std::uint32_t>(__builtin_popcount(mask));
    }
    return count;
}

// Skipping a group of four zero inputs is exact, since its products are zero. A group owns 64
// weight bytes, four for each of the 16 outputs, so the weights of group 3 start at byte 192.
void affine_1_sparse(const std::uint8_t* in, const std::uint16_t* list, std::uint32_t count,
                     const std::int8_t* weights, const std::int32_t* biases, std::int32_t* out) {
    for (unsigned k = 0; k < 16; ++k) out[k] = biases[k];
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t g = list[n];
        const std::uint8_t* x = in + 4 * g;
        const std::int8_t* w = weights + g * 64;
        for (unsigned k = 0; k < 16; ++k) {
            const std::int8_t* wk = w + 4 * k;
            out[k] += pair_sum(x[0], wk[0], x[1], wk[1]) + pair_sum(x[2], wk[2], x[3], wk[3]);
        }
    }
}

// Dense, with no list: eight groups of four inputs, each owning 128 weight bytes, four per output.
void affine_2(const std::uint8_t* in, const std::int8_t* weights, const std::int32_t* biases,
              std::int32_t* out) {
    for (unsigned k = 0; k < 32; ++k) out[k] = biases[k];
    for (unsigned g = 0; g < 8; ++g) {
        const std::uint8_t* x = in + 4 * g;
        const std::int8_t* w = weights + g * 128;
        for (unsigned k = 0; k < 32; ++k) {
            const std::int8_t* wk = w + 4 * k;
            out[k] += pair_sum(x[0], wk[0], x[1], wk[1]) + pair_sum(x[2], wk[2], x[3], wk[3]);
        }
    }
}

template <typename Row>
void apply_rows(std::int16_t* dst, const std::int16_t* src, std::uint32_t width, const Row* const* add,
                std::uint32_t add_count, const Row* const* sub, std::uint32_t sub_count) {
    for (std::uint32_t j = 0; j < width; ++j) {
        // Unsigned arithmetic wraps modulo 65536, so the order of the rows does not matter and an
        // intermediate overflow cancels: 32767 + 1 - 1 ends at 32767 again.
        std::uint16_t v = static_cast<std::uint16_t>(src[j]);
        for (std::uint32_t r = 0; r < add_count; ++r)
            v = static_cast<std::uint16_t>(v + static_cast<std::uint16_t>(std::int16_t{add[r][j]}));
        for (std::uint32_t r = 0; r < sub_count; ++r)
            v = static_cast<std::uint16_t>(v - static_cast<std::uint16_t>(std::int16_t{sub[r][j]}));
        dst[j] = static_cast<std::int16_t>(v);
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

const SimdKernels kScalar = {SimdLevel::Scalar,   "scalar",        255,      transform_features,
                             find_nonzero_groups, affine_1_sparse, affine_2, apply_rows_i16,
                             apply_rows_i8};

}  // namespace

const SimdKernels& scalar_kernels() { return kScalar; }

}  // namespace Kelno::Eval::NNUE
