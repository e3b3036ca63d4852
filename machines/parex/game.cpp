/*
 * Keeps the front end's state in function-local statics, each built at its first call and handed
 * out by reference, so that callers read and change the same object.
 */
#include "machines/parex/game.h"

#include "machines/parex/machine.h"
#include "machines/parex/power_on.h"

namespace brisel::parex {

ParexFront& parex_front() {
    static ParexFront front{};
    return front;
}

ParexPosition& parex_received() {
    static ParexPosition position;
    return position;
}

double& parex_speed() {
    static double speed = 0;
    return speed;
}

machines::RomPath& parex_rom_path() {
    static machines::RomPath path{};
    return path;
}

ParexPace& parex_pace() {
    static ParexPace pace{};
    return pace;
}

double parex_machine_seconds() { return static_cast<double>(parex_machine().core.cpu.cycles) / kClockHz; }

void parex_front_reset() {
    // The received position, the speed and the ROM path are not touched here.
    parex_front().reset(&parex_unit().record);
    parex_pace() = ParexPace{};
    parex_power_ons() = ParexPowerOns{};
}

}  // namespace brisel::parex
