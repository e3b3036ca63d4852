/*
 * Builds the one shared FrontEndUnit on the first call to vic_unit().
 */
#include "machines/victoria/unit_io.h"

namespace brisel::victoria {

toolkit::FrontEndUnit& vic_unit() {
    static toolkit::FrontEndUnit unit;
    return unit;
}

}  // namespace brisel::victoria
