/*
 * Keeps the unit's one firmware slot, bound to the built-in image; callers read it, and only the
 * installer changes it.
 */
#include "machines/corona/firmware.h"

#include "machines/corona/machine.h"

namespace brisel::corona {
namespace {

machines::FirmwareSlot g_slot{&brisel::firmware::corona};

}  // namespace

const machines::FirmwareSlot& cor_firmware_slot() { return g_slot; }

void cor_install_stand_in_firmware(const uint8_t* image) { g_slot.install_stand_in(image, kImageSize); }

}  // namespace brisel::corona
