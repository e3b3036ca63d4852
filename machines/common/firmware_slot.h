// A unit's firmware slot: the image built in at build time, a stand-in a test installed in
// its place, or nothing (the machine is absent); and the run-time check of a ROM file that
// a unit's environment names (MM4_ROM and the like) against the built-in image's identity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machines/common/firmware_image.h"
#include "toolkit/front_end_unit.h"
#include "tools/romingest/identity_digest.h"

namespace brisel::machines {

class FirmwareSlot {
  public:
    using BuiltIn = const FirmwareImage& (*)();
    explicit constexpr FirmwareSlot(BuiltIn built_in) : built_in_(built_in) {}

    // The stand-in when one is installed, else the built-in image (absent or not).
    const FirmwareImage& image() const { return stand_in_.bytes != nullptr ? stand_in_ : built_in_(); }
    const FirmwareImage& built_in() const { return built_in_(); }
    bool present() const { return image().present(); }

    // Puts `size` bytes in place of the built-in image (null restores it). Called before the
    // unit's main starts, so that the main thread reads the slot without a lock; the bytes
    // must outlive the unit. A stand-in of digest 0 never passes for the built-in image; one
    // given its own digest stands for it in the ROM file check too (a unit's tests of that
    // check on a build without the real image). A stand-in of size 0 makes the slot absent
    // whatever is built in.
    void install_stand_in(const uint8_t* bytes, size_t size, uint64_t digest = 0) {
        const FirmwareImage& b = built_in_();
        stand_in_ = FirmwareImage{bytes,       bytes ? size : 0, bytes ? digest : 0,
                                  b.file_name, b.machine_name,   b.expected_size};
    }

    // The image a ROM file must match: a stand-in given a digest, else the built-in image.
    const FirmwareImage& reference() const {
        return stand_in_.bytes != nullptr && stand_in_.digest != 0 ? stand_in_ : built_in_();
    }

    // True when `bytes` are the built-in image's own (the one a translation was made from).
    bool is_built_in(const uint8_t* bytes) const { return bytes != nullptr && bytes == built_in_().bytes; }

    // True when a translation made from the image of digest `made_from` may run on `bytes`:
    // they are the built-in image's own, and its digest is the one the translation was made
    // from (an image replaced since, whatever its file's timestamp, is not).
    bool translation_fits(const uint8_t* bytes, uint64_t made_from) const {
        return is_built_in(bytes) && built_in_().present() && built_in_().digest == made_from;
    }

  private:
    BuiltIn built_in_;
    FirmwareImage stand_in_{};
};

// How a unit digests its image: its FNV-1a basis and form, and the emulated address range
// digested (both ends included) of an image that starts at `base`.
struct RomDigestRule {
    uint64_t basis;
    romingest::DigestForm form;
    uint32_t base;
    uint32_t first;
    uint32_t last;
};

// The unit's texts for a ROM file: the info line of a file that cannot be read or is too
// short (one %s: the path), the info line of an image of another identity (no value), and
// the journal line that goes with it (one %016llx: the finished digest).
struct RomFileTexts {
    const char* unreadable_info;
    const char* differs_info;
    const char* differs_journal;
};

enum class RomLoad {
    kBuiltIn,     // no file named: the slot's image was copied
    kFile,        // the named file was read and has the built-in image's identity
    kUnreadable,  // the file cannot be opened or is shorter than the image
    kDiffers,     // the file is not the built-in image
    kNoBuiltIn,   // a file was named, but this build has no image to compare it with
    kAbsent,      // no file named and no image in the slot
};

// Fills dest (the image's expected size) from the ROM file at `path` when it is not empty,
// else from the slot's image. A file is read for its first expected-size bytes (a longer
// file is accepted); its digest over the rule's range must equal the built-in image's. The
// unit's lines are written for kUnreadable and kDiffers; kNoBuiltIn journals why the file
// is refused. *digest gets the digest compared (0 when none was made).
RomLoad rom_load(toolkit::FrontEndUnit& io, const FirmwareSlot& slot, const char* path,
                 const RomDigestRule& rule, const RomFileTexts& texts, uint8_t* dest, uint64_t* digest);

}  // namespace brisel::machines
