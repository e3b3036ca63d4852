// What the ensemble and the runner see of the Corona unit.
#pragma once

#include "machines/common/unit_interface.h"

const brisel::machines::UnitInterface& corona_unit();
