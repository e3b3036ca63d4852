// Chooses the kernel table: the best instruction set that the build carries and the processor
// offers (the processor checks also ask whether the system saves the wider registers).
#include <atomic>

#include "kelno/eval/simd_kernels.h"

namespace Kelno::Eval::NNUE {

#if !defined(KELNO_EVAL_HAS_SSE41)
const SimdKernels* sse41_kernels() { return nullptr; }
#endif
#if !defined(KELNO_EVAL_HAS_AVX2)
const SimdKernels* avx2_kernels() { return nullptr; }
#endif
#if !defined(KELNO_EVAL_HAS_AVX512)
const SimdKernels* avx512_kernels() { return nullptr; }
const SimdKernels* avx512_vnni_kernels() { return nullptr; }
#endif

// On other processor families every flag keeps its default of false, which leaves only the scalar
// level.
ProcessorFeatures detect_processor_features() {
    ProcessorFeatures f;
#if defined(__x86_64__) || defined(_M_X64)
    // Fills the data that __builtin_cpu_supports reads, which matters if this runs during static
    // initialisation.
    __builtin_cpu_init();
    f.ssse3 = __builtin_cpu_supports("ssse3");
    f.sse41 = __builtin_cpu_supports("sse4.1");
    f.popcnt = __builtin_cpu_supports("popcnt");
    f.avx2 = __builtin_cpu_supports("avx2");
    f.avx512f = __builtin_cpu_supports("avx512f");
    f.avx512bw = __builtin_cpu_supports("avx512bw");
    f.avx512vnni = __builtin_cpu_supports("avx512vnni");
#endif
    return f;
}

bool features_allow(SimdLevel level, const ProcessorFeatures& f) {
    switch (level) {
        case SimdLevel::Scalar:
            return true;
        case SimdLevel::Sse41:
            return f.ssse3 && f.sse41;
        case SimdLevel::Avx2:
            // The AVX2 kernels count mask bits with __builtin_popcount, which may compile to the
            // popcnt instruction.
            return f.avx2 && f.popcnt;
        case SimdLevel::Avx512:
            // Built with the 256-bit set implied, which the 512-bit file also uses.
            return f.avx512f && f.avx512bw && f.avx2 && f.popcnt;
        case SimdLevel::Avx512Vnni:
            return features_allow(SimdLevel::Avx512, f) && f.avx512vnni;
    }
    return false;
}

// Tries the levels from widest to narrowest and takes the first that is both built and runnable. A
// processor with AVX2 but no AVX-512 gets Avx2, or Sse41 if the AVX2 code was not built. Scalar
// needs no check.
SimdLevel choose_simd_level(const ProcessorFeatures& f, bool (*compiled)(SimdLevel)) {
    for (SimdLevel level : {SimdLevel::Avx512Vnni, SimdLevel::Avx512, SimdLevel::Avx2, SimdLevel::Sse41})
        if (compiled(level) && features_allow(level, f)) return level;
    return SimdLevel::Scalar;
}

namespace {

const ProcessorFeatures& this_processor() {
    // Detection runs once, on first use; the language makes this initialisation thread-safe.
    static const ProcessorFeatures features = detect_processor_features();
    return features;
}

const SimdKernels* compiled_kernels(SimdLevel level) {
    switch (level) {
        case SimdLevel::Scalar:
            return &scalar_kernels();
        case SimdLevel::Sse41:
            return sse41_kernels();
        case SimdLevel::Avx2:
            return avx2_kernels();
        case SimdLevel::Avx512:
            return avx512_kernels();
        case SimdLevel::Avx512Vnni:
            return avx512_vnni_kernels();
    }
    // Reached only for a value outside the enumerators.
    return nullptr;
}

std::atomic<const SimdKernels*> active{nullptr};

}  // namespace

const SimdKernels* simd_kernels(SimdLevel level) {
    const SimdKernels* k = compiled_kernels(level);
    return k != nullptr && features_allow(level, this_processor()) ? k : nullptr;
}

SimdLevel best_simd_level() {
    return choose_simd_level(this_processor(),
                             [](SimdLevel level) { return compiled_kernels(level) != nullptr; });
}

// Chooses the table on first use. Threads that both find null compute the same pointer, so the
// repeated store does no harm. The result is not null, because the scalar table is always present
// and allowed.
const SimdKernels& active_kernels() {
    const SimdKernels* k = active.load(std::memory_order_acquire);
    if (k == nullptr) {
        k = simd_kernels(best_simd_level());
        active.store(k, std::memory_order_release);
    }
    return *k;
}

// On failure the active table stays as it was. A RowApplier keeps the table it took at
// construction, so a change reaches only those created later.
bool set_active_simd_level(SimdLevel level) {
    const SimdKernels* k = simd_kernels(level);
    if (k == nullptr) return false;
    active.store(k, std::memory_order_release);
    return true;
}

}  // namespace Kelno::Eval::NNUE
