/*
 * Holds the unit's process-wide front-end state in function-local statics, each built at its first
 * call, so that callers need no set-up order between them.
 */
#include "machines/fortea/game.h"

namespace brisel::fortea {

FaFront& fa_front() {
    static FaFront front{};
    return front;
}

machines::ReceivedPosition& fa_received() {
    static machines::ReceivedPosition position;
    return position;
}

double& fa_speed() {
    static double speed = 0;
    return speed;
}

machines::RomPath& fa_rom_path() {
    static machines::RomPath path{};
    return path;
}

void fa_front_reset() { fa_front().reset(&fa_unit().record); }

}  // namespace brisel::fortea
