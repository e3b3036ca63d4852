// The MM IV's firmware slot: the image built in at build time, unless a stand-in was
// installed in its place (the tests run the unit on a small program of their own), the
// identity hash that power-on checks every image with, and the ROM file path from MM4_ROM.
#pragma once

#include <cstdint>

#include "machines/common/firmware_image.h"
#include "machines/common/firmware_slot.h"
#include "machines/common/uci_main.h"

BRISEL_DECLARE_FIRMWARE(mm4)

namespace brisel::mm4 {

// The unit's own offset basis of the identity hash; the build passes the same value to the
// image check (machines/mm4/CMakeLists.txt), which computes the built-in image's digest.
inline constexpr uint64_t kDigestBasis = 0x4D4D34a0763731a0ULL;

// The hash of 32 KB at 0x8000 from the unit's basis: h just after the last byte's XOR
// (what is compared with the digest), and h after its multiplication (what is journalled).
uint64_t mm4_identity_hash(const uint8_t* image, uint64_t* finished);

const machines::FirmwareSlot& mm4_firmware_slot();

// Puts a 32 KB stand-in image in place of the built-in one (null restores the built-in),
// with its own identity digest, so that it passes the identity check as the built-in image
// does. Called before the unit's main starts; the bytes must outlive the unit.
void mm4_install_stand_in_firmware(const uint8_t* image);

// MM4_ROM, as the main read it (empty: the built-in image).
machines::RomPath& mm4_rom_path();

}  // namespace brisel::mm4
