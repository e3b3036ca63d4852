// What the ensemble and the runner see of the MM IV unit.
#pragma once

#include "machines/common/unit_interface.h"

const brisel::machines::UnitInterface& mm4_unit();
