#include "machines/parex/firmware.h"

#include "tools/romingest/identity_digest.h"

namespace brisel::parex {
namespace {

machines::FirmwareSlot g_slot{&brisel::firmware::parex};

}  // namespace

const machines::FirmwareSlot& parex_firmware_slot() { return g_slot; }

void parex_install_stand_in_firmware(const uint8_t* image, bool as_built_in) {
    g_slot.install_stand_in(image, kImageSize,
                            image != nullptr && as_built_in ? parex_image_digest(image) : 0);
}

uint64_t parex_image_digest(const uint8_t* image) {
    return romingest::identity_digest(kDigestBasis, image, kImageSize);
}

}  // namespace brisel::parex
