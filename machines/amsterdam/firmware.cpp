#include "machines/amsterdam/firmware.h"

#include <cstring>

#include "machines/amsterdam/bus.h"

namespace brisel::amsterdam {
namespace {

machines::FirmwareSlot g_slot{&brisel::firmware::amsterdam};
// Set with the stand-in, before the unit's main starts (or between tests).
const AmsTranslation* g_stand_in_translation = nullptr;
bool g_stand_in = false;

}  // namespace

const AmsTranslation* ams_built_in_translation();  // translation.cpp

const machines::FirmwareImage& ams_firmware() { return g_slot.image(); }
const machines::FirmwareSlot& ams_firmware_slot() { return g_slot; }

void ams_install_stand_in_firmware(const uint8_t* image, const AmsTranslation* translation) {
    g_slot.install_stand_in(image, kRomSize);
    g_stand_in = image != nullptr;
    g_stand_in_translation = image ? translation : nullptr;
}

bool ams_firmware_present() { return g_slot.present(); }

void ams_rom_copy(uint8_t* destination) {
    const machines::FirmwareImage& image = ams_firmware();
    if (!image.present()) return;
    std::memcpy(destination, image.bytes, kRomSize);
    ams_offer_translation(g_stand_in ? g_stand_in_translation : ams_built_in_translation());
}

}  // namespace brisel::amsterdam
