/*
 * Hands the Modena to the ensemble and the runner as one UnitInterface: its name, its main, the
 * two machine-side streams and a check that a firmware is present.
 */
#include "machines/modena/unit.h"

#include "machines/modena/firmware.h"
#include "machines/modena/main.h"
#include "machines/modena/unit_io.h"

namespace {

bool mod_present() { return brisel::modena::mod_firmware_slot().present(); }

}  // namespace

const brisel::machines::UnitInterface& modena_unit() {
    static const brisel::machines::UnitInterface unit{
        "modena", brisel::modena::mod_main, &brisel::modena::mod_io().streams.machine_in,
        &brisel::modena::mod_io().streams.machine_out, mod_present};
    return unit;
}
