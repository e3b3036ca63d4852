#include "machines/mm4/firmware.h"

#include "machines/mm4/machine.h"
#include "tools/romingest/identity_digest.h"

namespace brisel::mm4 {
namespace {

// Set only before the unit's main starts, so the main thread reads it without a lock.
machines::FirmwareImage g_stand_in{};

}  // namespace

uint64_t mm4_identity_hash(const uint8_t* image, uint64_t* finished) {
    using romingest::identity_digest;
    const uint64_t h =
        identity_digest(kDigestBasis, image, kRomSize, romingest::DigestForm::kBeforeLastMultiply);
    if (finished != nullptr) *finished = h * romingest::kFnvPrime;
    return h;
}

const machines::FirmwareImage& mm4_firmware() {
    return g_stand_in.bytes != nullptr ? g_stand_in : brisel::firmware::mm4();
}

void mm4_install_stand_in_firmware(const uint8_t* image) {
    const machines::FirmwareImage& built_in = brisel::firmware::mm4();
    g_stand_in = machines::FirmwareImage{image,
                                         image ? kRomSize : 0,
                                         image ? mm4_identity_hash(image, nullptr) : 0,
                                         built_in.file_name,
                                         built_in.machine_name,
                                         kRomSize};
}

}  // namespace brisel::mm4
