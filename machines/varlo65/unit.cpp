/*
 * Publishes the unit to its hosts as one UnitInterface: a name, the main function, the two machine
 * streams and a presence test that asks the firmware slot at every call.
 */
#include "machines/varlo65/unit.h"

#include "machines/varlo65/firmware.h"
#include "machines/varlo65/main.h"
#include "machines/varlo65/unit_io.h"

namespace {

bool varlo65_present() { return brisel::varlo65::varlo_firmware_slot().present(); }

}  // namespace

const brisel::machines::UnitInterface& varlo65_unit() {
    static const brisel::machines::UnitInterface unit{
        "varlo65", brisel::varlo65::varlo_main, &brisel::varlo65::varlo_io().streams.machine_in,
        &brisel::varlo65::varlo_io().streams.machine_out, varlo65_present};
    return unit;
}
