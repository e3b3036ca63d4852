#include "machines/victoria/firmware.h"

namespace brisel::victoria {
namespace {

// Set only before the unit's main starts, so the main thread reads it without a lock.
machines::FirmwareImage g_stand_in{};

}  // namespace

const machines::FirmwareImage& vic_firmware() {
    return g_stand_in.bytes != nullptr ? g_stand_in : brisel::firmware::victoria();
}

void vic_install_stand_in_firmware(const uint8_t* image) {
    const machines::FirmwareImage& built_in = brisel::firmware::victoria();
    g_stand_in = machines::FirmwareImage{
        image, image ? kRomSize : 0, 0, built_in.file_name, built_in.machine_name, kRomSize};
}

bool vic_firmware_present() { return vic_firmware().present(); }

}  // namespace brisel::victoria
