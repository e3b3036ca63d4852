// The Varlo65 C's two images: the firmware ROM (varlo65c.bin, 32 KB at 0x8000) and the
// HG440 opening-book module (hg440.bin, 16 KB at 0x4000), each built in when the build
// found it, unless a test installed a stand-in in its place; the identity hash power-on
// checks the ROM with; the ROM and module paths from VARLO_ROM and VARLO_MODULE.
#pragma once

#include <cstdint>

#include "machines/common/firmware_image.h"
#include "machines/common/firmware_slot.h"
#include "machines/common/uci_main.h"

BRISEL_DECLARE_FIRMWARE(varlo65)
BRISEL_DECLARE_FIRMWARE(hg440)

namespace brisel::varlo65 {

// The unit's own starting value of the 64-bit FNV-1a hash (the build passes the same value
// to the image check, machines/varlo65/CMakeLists.txt, which computes the digest).
inline constexpr uint64_t kDigestBasis = 0x56363543a0484734ULL;

// The hash of the 32 KB at 0x8000 (final form: after the last byte's multiplication).
uint64_t varlo_identity_hash(const uint8_t* image);

const machines::FirmwareSlot& varlo_firmware_slot();
const machines::FirmwareSlot& varlo_module_slot();

// Puts a 32 KB stand-in ROM in place of the built-in one, with its own digest so that it
// passes the identity check as the built-in image does (null restores the built-in one).
// Called before the unit's main starts; the bytes must outlive the unit.
void varlo_install_stand_in_firmware(const uint8_t* image);

// Likewise for a 16 KB module image (null restores the built-in one, absent or not).
void varlo_install_stand_in_module(const uint8_t* image);

// Makes the module slot absent whatever is built in (tests of the machine without a module
// on a build that has one); varlo_install_stand_in_module(nullptr) restores the built-in one.
void varlo_install_no_module();

// VARLO_ROM and VARLO_MODULE as the main read them (empty: the built-in images).
machines::RomPath& varlo_rom_path();
machines::RomPath& varlo_module_path();

}  // namespace brisel::varlo65
