/*
 * Joins the fixed rows, the build's units and the run-time entries by one shared index, which is
 * also the playing order. The registry gives the units, and the fill turns each into an entry that
 * is either ready to start or marked absent with a reason.
 */
#include "ensemble/machine_table.h"

namespace brisel::ensemble {

namespace {

constexpr MachineRow kRows[kMachineCount] = {
    {"Novag Constellation Forte A", "Forte A", "FA_JOURNAL"},
    {"Mephisto MM IV (v7.10)", "MM IV", "MM4_JOURNAL"},
    {"Quorvelle Varlo65 C", "Varlo65 C", "VARLO_JOURNAL"},
    {"Mephisto Amsterdam", "Amsterdam", "AMS_JOURNAL"},
    {"Conchess Plymate Victoria", "Victoria", "VIC_JOURNAL"},
    {"Mephisto Modena", "Modena", "MOD_JOURNAL"},
    {"Saitek Corona", "Corona", "COR_JOURNAL"},
    {"Fidelity Par Excellence", "Par Excellence", "PAREX_JOURNAL"},
};

// Compares the counts only; a row and its unit must also stand at the same index.
static_assert(machines::kUnitCount == kMachineCount, "the registry lists the table's machines");

}  // namespace

const MachineRow& machine_row(int index) { return kRows[index]; }

void ens_fill_machine_table(MachineEntry* table, const machines::UnitInterface* const* units) {
    for (int i = 0; i < kMachineCount; ++i) {
        MachineEntry& e = table[i];
        // Overwrites the queue and stream pointers without releasing them, so the fill belongs
        // before the start.
        e = MachineEntry{};
        e.full_name = kRows[i].full_name;
        e.short_name = kRows[i].short_name;
        e.journal_var = kRows[i].journal_var;
        const machines::UnitInterface* unit = units[i];
        if (unit == nullptr || unit->main == nullptr || unit->machine_in == nullptr ||
            unit->machine_out == nullptr) {
            e.absent_reason = "unite pas encore construite";
            continue;
        }
        e.main = unit->main;
        e.in_stream = unit->machine_in;
        e.out_stream = unit->machine_out;
        // A unit without this check counts as having its firmware. On failure main and the streams
        // stay set, so test present, not main.
        if (unit->firmware_present != nullptr && !unit->firmware_present()) {
            e.absent_reason = "image du firmware absente";
            continue;
        }
        e.present = true;
    }
}

void ens_registry_units(const machines::UnitInterface** units) {
    for (int i = 0; i < kMachineCount; ++i) units[i] = machines::unit_at(i);
}

}  // namespace brisel::ensemble
