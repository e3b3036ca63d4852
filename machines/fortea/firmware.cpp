#include "machines/fortea/firmware.h"

#include "tools/romingest/identity_digest.h"

namespace brisel::fortea {
namespace {

machines::FirmwareSlot g_slot{&brisel::firmware::fortea};

}  // namespace

const machines::FirmwareSlot& fa_firmware_slot() { return g_slot; }

void fa_install_stand_in_firmware(const uint8_t* image) {
    // Null skips the digest, which would read through the pointer.
    g_slot.install_stand_in(image, kImageSize, image != nullptr ? fa_image_digest(image) : 0);
}

uint64_t fa_image_digest(const uint8_t* image) {
    // Covers 65536 - 8192 = 57344 bytes.
    return romingest::identity_digest(kDigestBasis, image + kDigestFirst, kImageSize - kDigestFirst);
}

uint64_t fa_expected_digest() {
    const machines::FirmwareImage& image = g_slot.image();
    return image.present() ? image.digest : 0;
}

}  // namespace brisel::fortea
