// The Par Excellence's firmware slot: the 32 KB image at 0x8000 built in at build time, a
// stand-in the tests install in its place, or nothing.
#pragma once

#include <cstdint>

#include "machines/common/firmware_image.h"
#include "machines/common/firmware_slot.h"

BRISEL_DECLARE_FIRMWARE(parex)

namespace brisel::parex {

inline constexpr uint32_t kImageSize = 32768;
inline constexpr uint64_t kDigestBasis = 0x5041524558a01986ULL;

const machines::FirmwareSlot& parex_firmware_slot();

// Puts a 32 KB stand-in image in place of the built-in one (null restores the built-in),
// with `digest` given so that it stands for the built-in image in the ROM file check too.
void parex_install_stand_in_firmware(const uint8_t* image, bool as_built_in = false);

// The identity digest of a 32 KB image (the bytes of 0x8000-0xFFFF).
uint64_t parex_image_digest(const uint8_t* image);

}  // namespace brisel::parex
