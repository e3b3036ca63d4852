#include "machines/fortea/firmware.h"

#include "tools/romingest/identity_digest.h"

namespace brisel::fortea {
namespace {

// Set only before the unit's main starts, so the main thread reads it without a lock.
machines::FirmwareImage g_stand_in{};

}  // namespace

const machines::FirmwareImage& fa_firmware() {
    return g_stand_in.bytes != nullptr ? g_stand_in : brisel::firmware::fortea();
}

uint64_t fa_image_digest(const uint8_t* image) {
    return romingest::identity_digest(kDigestBasis, image + kDigestFirst, kImageSize - kDigestFirst);
}

void fa_install_stand_in_firmware(const uint8_t* image) {
    const machines::FirmwareImage& built_in = brisel::firmware::fortea();
    g_stand_in = machines::FirmwareImage{image,
                                         image ? kImageSize : 0,
                                         image ? fa_image_digest(image) : 0,
                                         built_in.file_name,
                                         built_in.machine_name,
                                         kImageSize};
}

uint64_t fa_expected_digest() { return fa_firmware().present() ? fa_firmware().digest : 0; }

}  // namespace brisel::fortea
