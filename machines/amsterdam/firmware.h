// The Amsterdam's firmware image: the one built in at build time, unless a stand-in was put
// in its place (the tests run the unit on a small 68000 program of their own), and the
// translation that goes with it.
#pragma once

#include <cstdint>

#include "machines/amsterdam/dispatch.h"
#include "machines/common/firmware_image.h"
#include "machines/common/firmware_slot.h"

BRISEL_DECLARE_FIRMWARE(amsterdam)

namespace brisel::amsterdam {

// The image that power-on copies to 0x000000-0x00FFFF; its bytes are null when absent.
const machines::FirmwareImage& ams_firmware();
const machines::FirmwareSlot& ams_firmware_slot();

// Puts a 64 KB stand-in image in place of the built-in one, with the translation made from
// it (or null: everything interpreted). Null restores the built-in image. Called before the
// unit's main starts, or between tests; the bytes must outlive their use.
void ams_install_stand_in_firmware(const uint8_t* image, const AmsTranslation* translation);

bool ams_firmware_present();

// Copies the image into the ROM window and offers its translation; called by power-on once
// per image.
void ams_rom_copy(uint8_t* destination);

}  // namespace brisel::amsterdam
