// The Par Excellence unit as the ensemble and the runner see it.
#pragma once

#include "machines/common/unit_interface.h"

const brisel::machines::UnitInterface& parex_unit();
