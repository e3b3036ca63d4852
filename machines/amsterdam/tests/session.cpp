#include "machines/amsterdam/tests/session.h"

#include "ams_standin_translation.h"
#include "machines/amsterdam/firmware.h"
#include "machines/amsterdam/power_on.h"
#include "machines/amsterdam/unit.h"

namespace brisel::amsterdam::test {

namespace {

// The first stand-in runs translated, the others interpreted; a new image boots cold.
void install(const uint8_t* image) {
    ams_install_stand_in_firmware(image, image == kStandIn0 ? &ams_standin_translation() : nullptr);
    ams_power_on_forget();
}

}  // namespace

machines::testing::SessionUnit amsterdam_session_unit() {
    // The AMS_ variables count when set at all, so none is cleared: an empty value would set it.
    return {&amsterdam_unit(), "AMS_JOURNAL", {}, install};
}

}  // namespace brisel::amsterdam::test
