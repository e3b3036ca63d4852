/*
 * Builds the unit's state on the first call and returns that same object afterwards.
 */
#include "machines/parex/unit_io.h"

namespace brisel::parex {

toolkit::FrontEndUnit& parex_unit() {
    static toolkit::FrontEndUnit unit;
    return unit;
}

}  // namespace brisel::parex
