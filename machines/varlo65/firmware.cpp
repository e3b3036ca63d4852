/*
 * Keeps one slot and one path for each of the two images. The slots are handed out read-only, so
 * they change only through the install functions here, while the paths are returned writable for
 * the unit's main to fill.
 */
#include "machines/varlo65/firmware.h"

#include "machines/varlo65/machine.h"
#include "tools/romingest/identity_digest.h"

namespace brisel::varlo65 {
namespace {

machines::FirmwareSlot g_rom_slot{&brisel::firmware::varlo65};
machines::FirmwareSlot g_module_slot{&brisel::firmware::hg440};
machines::RomPath g_rom_path{};
machines::RomPath g_module_path{};

}  // namespace

uint64_t varlo_identity_hash(const uint8_t* image) {
    return romingest::identity_digest(kDigestBasis, image, kRomSize, romingest::DigestForm::kFinal);
}

const machines::FirmwareSlot& varlo_firmware_slot() { return g_rom_slot; }

const machines::FirmwareSlot& varlo_module_slot() { return g_module_slot; }

void varlo_install_stand_in_firmware(const uint8_t* image) {
    // A null image has no bytes to hash, so it goes in with digest 0.
    g_rom_slot.install_stand_in(image, kRomSize, image ? varlo_identity_hash(image) : 0);
}

void varlo_install_stand_in_module(const uint8_t* image) {
    g_module_slot.install_stand_in(image, kModuleSize);
}

void varlo_install_no_module() {
    // Not a null pointer, which would restore the built-in module; static, so the address stays
    // valid after the return.
    static const uint8_t nothing = 0;
    g_module_slot.install_stand_in(&nothing, 0);  // a stand-in of no bytes: absent
}

machines::RomPath& varlo_rom_path() { return g_rom_path; }

machines::RomPath& varlo_module_path() { return g_module_path; }

}  // namespace brisel::varlo65
