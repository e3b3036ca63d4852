// The Forte A's firmware slot: the image built in at build time, a stand-in the tests
// install in its place, or nothing. The image is the whole 64 KB address space; only
// 0x2000-0xFFFF is used and checked.
#pragma once

#include <cstdint>

#include "machines/common/firmware_image.h"
#include "machines/common/firmware_slot.h"

BRISEL_DECLARE_FIRMWARE(fortea)

namespace brisel::fortea {

inline constexpr uint32_t kImageSize = 65536;
inline constexpr uint32_t kDigestFirst = 0x2000;
inline constexpr uint64_t kDigestBasis = 0x464f5254454131a5ULL;

const machines::FirmwareSlot& fa_firmware_slot();

// Puts a 64 KB stand-in image in place of the built-in one (null restores the built-in).
// Called before the unit's main starts; the bytes must outlive the unit. The stand-in gets
// its own digest: it stands for the built-in image in the FA_ROM file check too.
void fa_install_stand_in_firmware(const uint8_t* image);

// The digest the machine's image must have: the built-in image's, or the stand-in's own
// while one is installed (the stand-in then plays the built-in image); 0 when none.
uint64_t fa_expected_digest();

// The identity digest of a 64 KB image over 0x2000-0xFFFF.
uint64_t fa_image_digest(const uint8_t* image);

}  // namespace brisel::fortea
