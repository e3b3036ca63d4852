// What the ensemble and the standalone runner see of a machine unit: its UCI main, its two
// stream globals (connected before main starts) and whether its firmware image was built in.
//
// Each unit defines `const UnitInterface& <folder>_unit();` (its unit.cpp). The registry
// (machines/registry) is generated from the build's list of units and defines the two
// look-ups below; a unit never includes the registry.
#pragma once

#include <cstdio>

namespace brisel::machines {

struct UnitInterface {
    const char* folder;                  // "victoria": name used by the runner
    int (*main)(int argc, char** argv);  // the unit's UCI command loop on its streams
    std::FILE** machine_in;              // unit reads its commands here
    std::FILE** machine_out;             // unit writes its answers here
    bool (*firmware_present)();          // false: the unit answers with its fallback only
};

// The units in machine-table order: Forte A, MM IV, Varlo65 C, Amsterdam, Victoria, Modena,
// Corona, Par Excellence. An entry is null when this build has no such unit yet.
constexpr int kUnitCount = 8;
const UnitInterface* unit_at(int index);

// Looks a unit up by its folder name; null when unknown or not built.
const UnitInterface* find_unit(const char* folder);

}  // namespace brisel::machines
