// Every unit's built-in translation carries the digest of the image it was made from: the
// built-in image's own when both are built in (the unit then runs it), none when the image
// is absent. A translation made from another image is refused (FirmwareSlot's cases).
#include <gtest/gtest.h>

#include <cstdint>

#include "machines/corona/firmware.h"
#include "machines/corona/run_loop.h"
#include "machines/fortea/firmware.h"
#include "machines/fortea/run_until.h"
#include "machines/mm4/firmware.h"
#include "machines/mm4/run_loop.h"
#include "machines/modena/firmware.h"
#include "machines/modena/run_loop.h"
#include "machines/parex/firmware.h"
#include "machines/parex/run_until.h"
#include "machines/varlo65/firmware.h"
#include "machines/varlo65/run_loop.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/run_loop.h"

namespace brisel::machines {
namespace {

TEST(TranslationDigests, EachUnitsTranslationIsMadeFromItsBuiltInImage) {
    struct Unit {
        const char* name;
        const FirmwareSlot& (*slot)();
        uint64_t (*made_from)();
    };
    const Unit units[] = {
        {"Victoria", victoria::vic_firmware_slot, victoria::vic_translation_made_from},
        {"MM IV", mm4::mm4_firmware_slot, mm4::mm4_translation_made_from},
        {"Modena", modena::mod_firmware_slot, modena::mod_translation_made_from},
        {"Corona", corona::cor_firmware_slot, corona::cor_translation_made_from},
        {"Varlo65 C", varlo65::varlo_firmware_slot, varlo65::varlo_translation_made_from},
        {"Par Excellence", parex::parex_firmware_slot, parex::parex_translation_made_from},
        {"Forte A", fortea::fa_firmware_slot, fortea::fa_translation_made_from},
    };
    for (const Unit& u : units) {
        const FirmwareImage& image = u.slot().built_in();
        const uint64_t made_from = u.made_from();
        if (!image.present()) {
            EXPECT_EQ(made_from, 0u) << u.name << ": a translation without an image";
            continue;
        }
        // 0: this build has no translation (a cross build without the host translator).
        if (made_from == 0) continue;
        EXPECT_EQ(made_from, image.digest) << u.name;
        EXPECT_TRUE(u.slot().translation_fits(image.bytes, made_from)) << u.name;
        EXPECT_FALSE(u.slot().translation_fits(image.bytes, made_from ^ 1)) << u.name;
    }
}

}  // namespace
}  // namespace brisel::machines
