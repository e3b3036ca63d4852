#include <cstring>

#include "machines/common/unit_interface.h"

namespace brisel::machines {

// Defined by the generated registered_units.cpp: the unit at a machine-table index, or null.
const UnitInterface* registered_unit(int index);

const UnitInterface* unit_at(int index) {
    return index >= 0 && index < kUnitCount ? registered_unit(index) : nullptr;
}

const UnitInterface* find_unit(const char* folder) {
    for (int i = 0; i < kUnitCount; ++i) {
        const UnitInterface* u = unit_at(i);
        if (u && folder && std::strcmp(u->folder, folder) == 0) return u;
    }
    return nullptr;
}

}  // namespace brisel::machines
