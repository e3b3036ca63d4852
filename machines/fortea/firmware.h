// The Forte A's firmware image: the one built in at build time, unless a stand-in was
// installed in its place (the tests run the unit on a small program of their own).
#pragma once

#include <cstdint>

#include "machines/common/firmware_image.h"

BRISEL_DECLARE_FIRMWARE(fortea)

namespace brisel::fortea {

inline constexpr uint32_t kImageSize = 65536;     // the whole address space as one image
inline constexpr uint32_t kDigestFirst = 0x2000;  // only the ROM part is used and checked
inline constexpr uint64_t kDigestBasis = 0x464f5254454131a5ULL;

// The image power-on loads when no ROM file is named; its bytes are null when absent.
const machines::FirmwareImage& fa_firmware();

// Puts a 64 KB stand-in image in place of the built-in one (null restores the built-in).
// Called before the unit's main starts; the bytes must outlive the unit.
void fa_install_stand_in_firmware(const uint8_t* image);

// The digest that a ROM must have: the built-in image's (the stand-in's while one is
// installed); 0 when there is none.
uint64_t fa_expected_digest();

// The identity digest of a 64 KB image over 0x2000-0xFFFF.
uint64_t fa_image_digest(const uint8_t* image);

}  // namespace brisel::fortea
