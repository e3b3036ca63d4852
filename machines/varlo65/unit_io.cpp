/*
 * Holds the unit's services and front-end state in function-local statics, built on first use.
 */
#include "machines/varlo65/unit_io.h"

namespace brisel::varlo65 {

toolkit::FrontEndUnit& varlo_io() {
    static toolkit::FrontEndUnit unit;
    return unit;
}

VarloFront& varlo_front() {
    static VarloFront front{};
    return front;
}

// Texts are emptied by their first byte alone, so bytes after it keep their old values.
void varlo_front_reset() {
    VarloFront& f = varlo_front();
    f.power_on_count = 0;
    f.started = 0;
    f.module_missing = 0;
    f.game_in_place = 0;
    f.setup_text[0] = '\0';
    f.speed = 0.0;
    f.received.fen_flag = 0;
    f.received.fen_text[0] = '\0';
    f.received.move_count = 0;
    f.received.refused_moves = 0;
}

}  // namespace brisel::varlo65
