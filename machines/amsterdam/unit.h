// The Amsterdam machine unit as the machine table and the runner see it.
#pragma once

#include "machines/common/unit_interface.h"

const brisel::machines::UnitInterface& amsterdam_unit();
