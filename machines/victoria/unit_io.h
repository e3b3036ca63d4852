// The Victoria unit's own instance of the toolkit's per-unit services: program folder,
// journal, UCI output, input queue with its reader thread, the three flags, the two
// streams and the game record.
#pragma once

#include "toolkit/front_end_unit.h"

namespace brisel::victoria {

toolkit::FrontEndUnit& vic_unit();

inline const std::atomic<int32_t>& vic_stop_flag() { return vic_unit().stop_flag; }

}  // namespace brisel::victoria
