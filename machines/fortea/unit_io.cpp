/*
 * Holds the one front-end state that all callers share, built on first use.
 */
#include "machines/fortea/unit_io.h"

namespace brisel::fortea {

toolkit::FrontEndUnit& fa_unit() {
    static toolkit::FrontEndUnit unit;
    return unit;
}

}  // namespace brisel::fortea
