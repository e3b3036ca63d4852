// The Corona's firmware image: 64 KB, bank 0 first, built in at build time (there is no ROM
// file), unless a stand-in was installed in its place (the tests run the unit on a small
// two-bank program of their own).
#pragma once

#include <cstdint>

#include "machines/common/firmware_image.h"
#include "machines/common/firmware_slot.h"

BRISEL_DECLARE_FIRMWARE(corona)

namespace brisel::corona {

const machines::FirmwareSlot& cor_firmware_slot();

// Puts a 64 KB stand-in image in place of the built-in one (null restores the built-in).
// Called before the unit's main starts; the bytes must outlive the unit.
void cor_install_stand_in_firmware(const uint8_t* image);

}  // namespace brisel::corona
