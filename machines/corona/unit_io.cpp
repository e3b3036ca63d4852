/*
 * Gives every caller the same service object, built on first use.
 */
#include "machines/corona/unit_io.h"

namespace brisel::corona {

toolkit::FrontEndUnit& cor_io() {
    static toolkit::FrontEndUnit unit;
    return unit;
}

}  // namespace brisel::corona
