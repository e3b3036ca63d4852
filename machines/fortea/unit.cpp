/*
 * Binds the entry point, the two machine streams and the firmware check into the one entry handed
 * to the registry.
 */
#include "machines/fortea/unit.h"

#include "machines/fortea/firmware.h"
#include "machines/fortea/main.h"
#include "machines/fortea/unit_io.h"

namespace {

bool firmware_present() { return brisel::fortea::fa_firmware_slot().present(); }

}  // namespace

const brisel::machines::UnitInterface& fortea_unit() {
    // Static, so the returned reference stays valid after the call.
    static const brisel::machines::UnitInterface unit{
        "fortea", brisel::fortea::fa_main, &brisel::fortea::fa_unit().streams.machine_in,
        &brisel::fortea::fa_unit().streams.machine_out, firmware_present};
    return unit;
}
