// The Par Excellence unit's own instance of the toolkit's per-unit services: program
// folder, journal, UCI output, input queue with its reader thread, the three flags, the two
// streams and the game record.
#pragma once

#include "toolkit/front_end_unit.h"

namespace brisel::parex {

toolkit::FrontEndUnit& parex_unit();

}  // namespace brisel::parex
