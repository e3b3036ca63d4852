#include "machines/amsterdam/firmware.h"

#include <cstring>

#include "machines/amsterdam/bus.h"

namespace brisel::amsterdam {
namespace {

// Set only before the unit's main starts (or between tests), so the main thread reads it
// without a lock.
machines::FirmwareImage g_stand_in{};
const AmsTranslation* g_stand_in_translation = nullptr;

}  // namespace

const AmsTranslation* ams_built_in_translation();  // translation.cpp

const machines::FirmwareImage& ams_firmware() {
    return g_stand_in.bytes != nullptr ? g_stand_in : brisel::firmware::amsterdam();
}

void ams_install_stand_in_firmware(const uint8_t* image, const AmsTranslation* translation) {
    const machines::FirmwareImage& built_in = brisel::firmware::amsterdam();
    g_stand_in = machines::FirmwareImage{
        image, image ? kRomSize : 0, 0, built_in.file_name, built_in.machine_name, kRomSize};
    g_stand_in_translation = image ? translation : nullptr;
}

bool ams_firmware_present() { return ams_firmware().present(); }

void ams_rom_copy(uint8_t* destination) {
    const machines::FirmwareImage& image = ams_firmware();
    if (!image.present()) return;
    std::memcpy(destination, image.bytes, kRomSize);
    ams_offer_translation(g_stand_in.bytes != nullptr ? g_stand_in_translation : ams_built_in_translation());
}

}  // namespace brisel::amsterdam
