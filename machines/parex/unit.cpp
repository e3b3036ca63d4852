/*
 * Packs the unit's folder name, entry point, stream addresses and firmware check into one constant
 * record.
 */
#include "machines/parex/unit.h"

#include "machines/parex/firmware.h"
#include "machines/parex/main.h"
#include "machines/parex/unit_io.h"

namespace {

bool firmware_present() { return brisel::parex::parex_firmware_slot().present(); }

}  // namespace

const brisel::machines::UnitInterface& parex_unit() {
    // The streams go in by address, so the runner can still assign them after this record is
    // built.
    static const brisel::machines::UnitInterface unit{
        "parex", brisel::parex::parex_main, &brisel::parex::parex_unit().streams.machine_in,
        &brisel::parex::parex_unit().streams.machine_out, firmware_present};
    return unit;
}
