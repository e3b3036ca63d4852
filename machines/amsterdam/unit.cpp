/*
 * Hands out one constant record joining the unit's name, entry point, streams and firmware check,
 * built on the first call and shared afterwards.
 */
#include "machines/amsterdam/unit.h"

#include "machines/amsterdam/firmware.h"
#include "machines/amsterdam/front_end.h"
#include "machines/amsterdam/main.h"

const brisel::machines::UnitInterface& amsterdam_unit() {
    static const brisel::machines::UnitInterface unit{
        "amsterdam", brisel::amsterdam::ams_main, &brisel::amsterdam::ams_unit().streams.machine_in,
        &brisel::amsterdam::ams_unit().streams.machine_out, brisel::amsterdam::ams_firmware_present};
    return unit;
}
