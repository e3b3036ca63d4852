/*
 * Builds, on the first call, the one record through which callers start the Corona, reach its two
 * streams and ask whether its firmware is present.
 */
#include "machines/corona/unit.h"

#include "machines/corona/firmware.h"
#include "machines/corona/main.h"
#include "machines/corona/unit_io.h"

namespace {

bool corona_present() { return brisel::corona::cor_firmware_slot().present(); }

}  // namespace

const brisel::machines::UnitInterface& corona_unit() {
    static const brisel::machines::UnitInterface unit{
        "corona", brisel::corona::cor_main, &brisel::corona::cor_io().streams.machine_in,
        &brisel::corona::cor_io().streams.machine_out, corona_present};
    return unit;
}
