/*
 * Holds the unit's one FrontEndUnit, built at the first call of mod_io.
 */
#include "machines/modena/unit_io.h"

namespace brisel::modena {

toolkit::FrontEndUnit& mod_io() {
    static toolkit::FrontEndUnit unit;
    return unit;
}

}  // namespace brisel::modena
