// What the ensemble and the runner see of the Varlo65 C unit.
#pragma once

#include "machines/common/unit_interface.h"

const brisel::machines::UnitInterface& varlo65_unit();
