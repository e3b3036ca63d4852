// The Forte A unit as the registry lists it.
#pragma once

#include "machines/common/unit_interface.h"

const brisel::machines::UnitInterface& fortea_unit();
