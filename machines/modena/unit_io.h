// The Modena unit's own instance of the toolkit's per-unit services: program folder,
// journal, UCI output, input queue with its reader thread, the three flags, the two
// streams and the game record (mod_game).
#pragma once

#include "toolkit/front_end_unit.h"

namespace brisel::modena {

toolkit::FrontEndUnit& mod_io();

}  // namespace brisel::modena
