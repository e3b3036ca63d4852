/*
 * Holds the unit's single front-end object, built on the first call.
 */
#include "machines/mm4/unit_io.h"

namespace brisel::mm4 {

toolkit::FrontEndUnit& mm4_io() {
    static toolkit::FrontEndUnit unit;
    return unit;
}

}  // namespace brisel::mm4
