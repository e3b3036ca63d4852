// The identity digest of a firmware image: 64-bit FNV-1a over the image bytes in address
// order, started from the unit's own offset basis. Some units compare the value taken just
// before the last byte's multiplication; both forms are given here so that the build-time
// check and a unit's run-time check of a ROM file use one definition.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brisel::romingest {

inline constexpr uint64_t kFnvPrime = 0x100000001B3ULL;

enum class DigestForm {
    kFinal,               // h after the last byte's multiplication
    kBeforeLastMultiply,  // h just after the last byte's XOR
};

inline uint64_t identity_digest(uint64_t basis, const uint8_t* bytes, size_t size,
                                DigestForm form = DigestForm::kFinal) {
    uint64_t h = basis;
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        if (form == DigestForm::kBeforeLastMultiply && i + 1 == size) break;
        h *= kFnvPrime;
    }
    return h;
}

}  // namespace brisel::romingest
