// The Corona unit's own instance of the toolkit's per-unit services: program folder,
// journal, UCI output, input queue with its reader thread, the flags, the two streams and
// the game record.
#pragma once

#include "toolkit/front_end_unit.h"

namespace brisel::corona {

toolkit::FrontEndUnit& cor_io();

}  // namespace brisel::corona
