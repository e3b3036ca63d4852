// The arithmetic kernels of the evaluation in one table per instruction set. The scalar table
// is the reference; every vector table gives bit-identical results.
#pragma once

#include <cstdint>

namespace Kelno::Eval::NNUE {

enum class SimdLevel { Scalar = 0, Sse41 = 1, Avx2 = 2, Avx512 = 3, Avx512Vnni = 4 };

// Inputs of the feature transform. For each view (0: side to move, 1: the other) the
// accumulation is `first`, plus `second` element by element in wrapping 16-bit arithmetic when
// `second` is not null (the big network's threat accumulation).
struct TransformInput {
    const std::int16_t* first[2];
    const std::int16_t* second[2];
    std::uint32_t width;  // accumulator length L per view
    int clamp_bound;      // M: 255 for the big network, 254 for the small one
};

struct SimdKernels {
    SimdLevel level;
    const char* name;
    // The largest input byte for which the two layer kernels give the reference's results
    // (255: all; 127: what the feature transform and the activations produce, the only inputs
    // an evaluation gives them).
    int layer_input_limit;

    // Writes the L transformed bytes: view p fills bytes p*L/2 .. p*L/2 + L/2 - 1.
    void (*transform_features)(const TransformInput& in, std::uint8_t* out);

    // Lists, in increasing order, the groups of four bytes of `in` holding a non-zero byte.
    // `groups` is a multiple of 8; `list` needs room for groups + 8 entries (whole rows of
    // eight are written). Returns the number of listed groups.
    std::uint32_t (*find_nonzero_groups)(const std::uint8_t* in, std::uint32_t groups, std::uint16_t* list);

    // The first hidden layer over the listed groups only: 16 outputs, weights input-grouped.
    void (*affine_1_sparse)(const std::uint8_t* in, const std::uint16_t* list, std::uint32_t count,
                            const std::int8_t* weights, const std::int32_t* biases, std::int32_t* out);

    // The second hidden layer: 32 outputs over 32 inputs, weights input-grouped.
    void (*affine_2)(const std::uint8_t* in, const std::int8_t* weights, const std::int32_t* biases,
                     std::int32_t* out);

    // dst = src + sum(add rows) - sum(sub rows), over `width` int16 columns, wrapping.
    // dst may equal src.
    void (*apply_rows_i16)(std::int16_t* dst, const std::int16_t* src, std::uint32_t width,
                           const std::int16_t* const* add, std::uint32_t add_count,
                           const std::int16_t* const* sub, std::uint32_t sub_count);

    // The same with int8 rows sign-extended to 16 bits (threat weights).
    void (*apply_rows_i8)(std::int16_t* dst, const std::int16_t* src, std::uint32_t width,
                          const std::int8_t* const* add, std::uint32_t add_count,
                          const std::int8_t* const* sub, std::uint32_t sub_count);
};

// The processor's instruction sets that the choice of kernels asks about. A wider set counts
// only when the system also saves its registers (the detection checks both).
struct ProcessorFeatures {
    bool ssse3 = false, sse41 = false, popcnt = false, avx2 = false;
    bool avx512f = false, avx512bw = false, avx512vnni = false;
};
ProcessorFeatures detect_processor_features();

// Whether a processor with these features runs the kernels of a level.
bool features_allow(SimdLevel level, const ProcessorFeatures& features);

// The best level that the build carries (`compiled`) and a processor with these features runs.
SimdLevel choose_simd_level(const ProcessorFeatures& features, bool (*compiled)(SimdLevel));

// The kernels of a level; null when the build or the processor lacks that level.
const SimdKernels* simd_kernels(SimdLevel level);

// The best level this build and this processor support.
SimdLevel best_simd_level();

// The kernels every evaluation uses: the best level unless changed (tests and bench compare
// levels). Changing it while other threads evaluate is not allowed.
const SimdKernels& active_kernels();
bool set_active_simd_level(SimdLevel level);

// Per-level tables, defined in their own translation units.
const SimdKernels& scalar_kernels();
const SimdKernels* sse41_kernels();  // null when the build has no such code
const SimdKernels* avx2_kernels();
const SimdKernels* avx512_kernels();
const SimdKernels* avx512_vnni_kernels();

}  // namespace Kelno::Eval::NNUE
