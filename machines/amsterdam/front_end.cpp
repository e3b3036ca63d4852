/*
 * Defines the process-wide front-end state and builds its toolkit unit on first use.
 */
#include "machines/amsterdam/front_end.h"

namespace brisel::amsterdam {

AmsFrontEnd ams_fe;

toolkit::FrontEndUnit& ams_unit() {
    static toolkit::FrontEndUnit unit;
    return unit;
}

}  // namespace brisel::amsterdam
