#include "machines/modena/firmware.h"

#include "machines/modena/machine.h"

namespace brisel::modena {
namespace {

machines::FirmwareSlot g_slot{&brisel::firmware::modena};

}  // namespace

const machines::FirmwareSlot& mod_firmware_slot() { return g_slot; }

void mod_install_stand_in_firmware(const uint8_t* image) { g_slot.install_stand_in(image, kRomSize); }

}  // namespace brisel::modena
