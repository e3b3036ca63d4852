// Solved endings and the table files written from them, shared by the tablebase tests:
// each set is solved once per test binary, and its files are written into a temporary
// folder that the scan is pointed at.
#pragma once

#include <string>
#include <vector>

#include "kelno/engine/tests/tablebase/encoder.h"
#include "kelno/engine/tests/tablebase/solver.h"

namespace tbtest {

// The solver holding the sets solved so far (KPvK brings its four promotion sets).
Solver& solved(const std::string& code);

// Every legal position of a solved set in the encoder's form, with its results.
void for_each_solved_position(const SolvedSet& set, const std::function<void(const EncodedPosition&)>& visit);

// A folder of its own under the temporary folder, emptied; removed by the caller.
std::string fresh_folder(const std::string& name);

// Writes the WDL and DTZ files of solved sets into folder.
void write_solved_tables(const std::string& folder, const std::vector<std::string>& codes);

// Rescans the registry on folder (an empty text clears it).
void scan(const std::string& folder);

}  // namespace tbtest
