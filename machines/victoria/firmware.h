// The Victoria's firmware image: the one built in at build time, unless a stand-in was
// installed in its place (the tests run the unit on a small program of their own).
#pragma once

#include <cstdint>

#include "machines/common/firmware_image.h"
#include "machines/common/firmware_slot.h"

BRISEL_DECLARE_FIRMWARE(victoria)

namespace brisel::victoria {

inline constexpr uint32_t kRomSize = 32768;
inline constexpr uint16_t kRomBase = 0x8000;

// The image that power-on copies to 0x8000-0xFFFF; its bytes are null when absent.
const machines::FirmwareImage& vic_firmware();

// The slot itself (built-in image or stand-in).
const machines::FirmwareSlot& vic_firmware_slot();

// Puts a 32 KB stand-in image in place of the built-in one (null restores the built-in).
// Called before the unit's main starts; the bytes must outlive the unit.
void vic_install_stand_in_firmware(const uint8_t* image);

// True when power-on has an image to load.
bool vic_firmware_present();

}  // namespace brisel::victoria
