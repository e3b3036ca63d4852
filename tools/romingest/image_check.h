// Build-time check of a user-supplied firmware image against the facts its machine is known
// by (file sizes, bytes at given addresses), and the C++ source that embeds a checked image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/romingest/identity_digest.h"

namespace brisel::romingest {

// "The image holds these bytes at this emulated address", with the words the build prints
// when it does not.
struct IdentityFact {
    std::string label;
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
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
    std::vector<IdentityFact> facts;
    uint64_t digest_basis = 0;
    DigestForm digest_form = DigestForm::kFinal;
    uint32_t digest_first = 0;  // emulated address range of the digest, both ends included
    uint32_t digest_last = 0;
};

// Parses "label|address|hex bytes", e.g. "reset vector 0xFF00|0xFFFC|00 FF".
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

}  // namespace brisel::romingest
