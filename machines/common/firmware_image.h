// A machine unit's built-in firmware image, as the build supplied it.
//
// The images are the user's: the build finds them in the ROM folder and, for each machine
// whose file is there and passes its identity check, builds the bytes into the unit
// (cmake/BriselFirmware.cmake, tools/romingest). A machine whose file is missing gets an
// absent image: its unit still builds and runs every path that needs no firmware.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brisel::machines {

struct FirmwareImage {
    const uint8_t* bytes;      // null when absent
    size_t size;               // 0 when absent
    uint64_t digest;           // identity digest computed by the build; 0 when absent
    const char* file_name;     // the file the build looks for, e.g. "victoria.bin"
    const char* machine_name;  // e.g. "Conchess Plymate Victoria"
    size_t expected_size;      // the size the build checks

    bool present() const { return bytes != nullptr && size == expected_size && size != 0; }
};

}  // namespace brisel::machines

// Declares the accessor that the build generates for a unit: brisel::firmware::<unit>().
#define BRISEL_DECLARE_FIRMWARE(unit)              \
    namespace brisel::firmware {                   \
    const brisel::machines::FirmwareImage& unit(); \
    }

// Declares the digest of the image that a unit's built-in translation was made from, written
// by the build with the translation: brisel::firmware::<unit>_translation_digest().
#define BRISEL_DECLARE_TRANSLATION_DIGEST(unit)  \
    namespace brisel::firmware {                 \
    uint64_t unit##_translation_digest();        \
    }
