// Build-time check of a user-supplied firmware image against the facts its machine is known
// by (file sizes, bytes at given addresses), and the C++ source that embeds a checked image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/romingest/identity_digest.h"

namespace brisel::romingest {

// One thing the image is known by, with the words the build prints when it does not hold:
//   "label|0xFFFC|00 FF"              the bytes at this emulated address are these
//   "label|0xFFFC|word 0x2000 0xFFFF" the 16-bit word there (low byte first) lies in [lo, hi]
// The address may name a bank of a banked image, "1:0xFFFC": the address in bank 1 (the image
// is then banks of ImageDescription::bank_size bytes, each seen at the base).
struct IdentityFact {
    enum Kind { kBytes, kWordInRange };
    std::string label;
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    Kind kind = kBytes;
    int bank = -1;  // -1: the image is one address range
    uint16_t lowest = 0, highest = 0;
};

struct ImageFile {
    std::string name;  // the file name the README gives, e.g. "victoria.bin"
    std::string path;  // where the build found it
    size_t expected_size = 0;
};

// Everything the machine's CMake declaration says about its image. The files are joined in
// order into one image that lies at `base` in the emulated address space.
struct ImageDescription {
    std::string unit;     // folder name, also the name of the generated accessor
    std::string machine;  // full machine name, for messages
    std::vector<ImageFile> files;
    uint32_t base = 0;
    uint32_t bank_size = 0;  // 0: one bank; else the image is banks of this size, each at base
    std::vector<IdentityFact> facts;
    uint64_t digest_basis = 0;
    DigestForm digest_form = DigestForm::kFinal;
    uint32_t digest_first = 0;  // emulated address range of the digest, both ends included
    uint32_t digest_last = 0;
};

// Parses a fact in one of the forms above, e.g. "reset vector 0xFF00|0xFFFC|00 FF".
bool parse_fact(const std::string& text, IdentityFact* fact, std::string* error);

// Parses a decimal or 0x-prefixed number; false on anything else.
bool parse_number(const std::string& text, uint64_t* value);

// Checks the contents of the description's files (one byte vector per file, in order).
// Returns an empty text when the image is right, else one line per difference. On success
// `image` receives the joined image.
std::string check_image(const ImageDescription& description,
                        const std::vector<std::vector<uint8_t>>& contents, std::vector<uint8_t>* image);

// The digest of the checked image over the description's digest range.
uint64_t image_digest(const ImageDescription& description, const std::vector<uint8_t>& image);

// The C++ source that defines brisel::firmware::<unit>() with the image built in.
std::string image_source(const ImageDescription& description, const std::vector<uint8_t>& image,
                         uint64_t digest);

// The C++ source that defines brisel::firmware::<unit>_translation_digest(), the identity
// digest of the image a translation is made from (written in the translation's own build
// step, so that the two always come from the same file).
std::string translation_digest_source(const ImageDescription& description, uint64_t digest);

}  // namespace brisel::romingest
