// 512-bit kernels. Compiled with -mavx512f -mavx512bw and run only after a processor check.
#include "kelno/eval/simd_avx512_body.h"

namespace Kelno::Eval::NNUE {
namespace {

const SimdKernels kAvx512 = {SimdLevel::Avx512,   "avx512",        255,      transform_features,
                             find_nonzero_groups, affine_1_sparse, affine_2, apply_rows_i16,
                             apply_rows_i8};

}  // namespace

const SimdKernels* avx512_kernels() { return &kAvx512; }

}  // namespace Kelno::Eval::NNUE
