#pragma once
// The machine table: the eight machines in their fixed order (the order of the start, of
// the turns within a move, of the info lines and of the "multipv" numbers 2 to 9), each
// with the fixed facts of its row and the ensemble's run-time state of that machine.
#include <cstdint>
#include <cstdio>

#include "machines/common/unit_interface.h"

namespace brisel::ensemble {

struct LineQueue;

constexpr int kMachineCount = 8;

struct MachineEntry {
    // Fixed by the table.
    const char* full_name = "";
    const char* short_name = "";
    const char* journal_var = "";
    int (*main)(int argc, char** argv) = nullptr;
    std::FILE** in_stream = nullptr;   // the unit's machine_in
    std::FILE** out_stream = nullptr;  // the unit's machine_out
    // Run-time state, written by the main thread only.
    std::FILE* to_machine = nullptr;
    LineQueue* queue = nullptr;
    std::int32_t pending = 0;  // "go" sent whose "bestmove" has not been read
    char move[8] = {};         // proposal for the current move; empty = none
    std::int32_t depth = 0;
    std::int32_t score_cp = 0;
    std::int32_t mate = 0;
    std::int32_t has_score = 0;
    double seconds = 0.0;
    double overhead = 0.0;  // answer delay beyond the slice, running estimate
    // The unit said its fallback's info line since the last "bestmove" read: the next
    // "bestmove" is the unit's stand-in for a move its machine did not give.
    bool fallback_said = false;
    std::int32_t alive = 0;
    // An entry whose unit is not built, or whose firmware image is absent, is never
    // started and never proposes; absent_reason says which.
    bool present = false;
    const char* absent_reason = nullptr;
};

// The fixed facts of one row.
struct MachineRow {
    const char* full_name;
    const char* short_name;
    const char* journal_var;
};
const MachineRow& machine_row(int index);

// Fills the eight entries from the rows and the given units (null: not built). An entry
// is present when its unit exists and its firmware is present.
void ens_fill_machine_table(MachineEntry* table, const machines::UnitInterface* const* units);

// The units of this build, in table order (the machine registry).
void ens_registry_units(const machines::UnitInterface** units);

}  // namespace brisel::ensemble
