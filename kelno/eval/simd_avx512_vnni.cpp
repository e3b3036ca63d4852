// 512-bit kernels with VNNI dot products in the hidden layers. Compiled with -mavx512f
// -mavx512bw -mavx512vnni and run only after a processor check.
#define KELNO_EVAL_VNNI 1
#include "kelno/eval/simd_avx512_body.h"

namespace Kelno::Eval::NNUE {
namespace {

// Exact for layer inputs up to 127 only (see the body's note); the layers never see more.
const SimdKernels kAvx512Vnni = {SimdLevel::Avx512Vnni, "avx512-vnni",   127,      transform_features,
                                 find_nonzero_groups,   affine_1_sparse, affine_2, apply_rows_i16,
                                 apply_rows_i8};

}  // namespace

const SimdKernels* avx512_vnni_kernels() { return &kAvx512Vnni; }

}  // namespace Kelno::Eval::NNUE
