/*
 * Hands the rest of the program one constant record that names the unit and gives its main
 * function, its two streams and its firmware check.
 */
#include "machines/mm4/unit.h"

#include "machines/mm4/firmware.h"
#include "machines/mm4/main.h"
#include "machines/mm4/unit_io.h"

namespace {

bool mm4_present() { return brisel::mm4::mm4_firmware_slot().present(); }

}  // namespace

const brisel::machines::UnitInterface& mm4_unit() {
    static const brisel::machines::UnitInterface unit{
        "mm4", brisel::mm4::mm4_main, &brisel::mm4::mm4_io().streams.machine_in,
        &brisel::mm4::mm4_io().streams.machine_out, mm4_present};
    return unit;
}
