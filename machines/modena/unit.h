// What the ensemble and the runner see of the Modena unit.
#pragma once

#include "machines/common/unit_interface.h"

const brisel::machines::UnitInterface& modena_unit();
