// The Modena's firmware slot: the image built in at build time, unless a stand-in was
// installed in its place (the tests run the unit on a small program of their own). The
// Modena has no ROM file and no run-time identity check.
#pragma once

#include <cstdint>

#include "machines/common/firmware_image.h"
#include "machines/common/firmware_slot.h"

BRISEL_DECLARE_FIRMWARE(modena)

namespace brisel::modena {

const machines::FirmwareSlot& mod_firmware_slot();

// Puts a 32 KB stand-in image in place of the built-in one (null restores the built-in).
// Called before the unit's main starts; the bytes must outlive the unit.
void mod_install_stand_in_firmware(const uint8_t* image);

}  // namespace brisel::modena
