/*
 * Owns the process's one firmware slot and one ROM path, and hashes exactly kRomSize bytes of an
 * image.
 */
#include "machines/mm4/firmware.h"

#include "machines/mm4/machine.h"
#include "tools/romingest/identity_digest.h"

namespace brisel::mm4 {
namespace {

machines::FirmwareSlot g_slot{&brisel::firmware::mm4};
machines::RomPath g_rom_path{};

}  // namespace

uint64_t mm4_identity_hash(const uint8_t* image, uint64_t* finished) {
    const uint64_t h =
        romingest::identity_digest(kDigestBasis, image, kRomSize, romingest::DigestForm::kBeforeLastMultiply);
    // h stops short of the final multiplication, so one more, wrapping at 64 bits, finishes it.
    if (finished != nullptr) *finished = h * romingest::kFnvPrime;
    return h;
}

const machines::FirmwareSlot& mm4_firmware_slot() { return g_slot; }

void mm4_install_stand_in_firmware(const uint8_t* image) {
    // A null image has no bytes to hash.
    g_slot.install_stand_in(image, kRomSize, image ? mm4_identity_hash(image, nullptr) : 0);
}

machines::RomPath& mm4_rom_path() { return g_rom_path; }

}  // namespace brisel::mm4
