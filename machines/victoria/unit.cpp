/*
 * Gathers the entry point, firmware check and two streams into one constant record; its stream
 * pointers stay valid because vic_unit() is a function-local static.
 */
#include "machines/victoria/unit.h"

#include "machines/victoria/firmware.h"
#include "machines/victoria/main.h"
#include "machines/victoria/unit_io.h"

const brisel::machines::UnitInterface& victoria_unit() {
    static const brisel::machines::UnitInterface unit{
        "victoria", brisel::victoria::vic_main, &brisel::victoria::vic_unit().streams.machine_in,
        &brisel::victoria::vic_unit().streams.machine_out, brisel::victoria::vic_firmware_present};
    return unit;
}
