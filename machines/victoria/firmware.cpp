#include "machines/victoria/firmware.h"

#include "machines/common/firmware_slot.h"

namespace brisel::victoria {
namespace {

machines::FirmwareSlot g_slot{&brisel::firmware::victoria};

}  // namespace

const machines::FirmwareImage& vic_firmware() { return g_slot.image(); }

const machines::FirmwareSlot& vic_firmware_slot() { return g_slot; }

void vic_install_stand_in_firmware(const uint8_t* image) { g_slot.install_stand_in(image, kRomSize); }

bool vic_firmware_present() { return g_slot.present(); }

}  // namespace brisel::victoria
