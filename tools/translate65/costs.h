// Cycle costs of decoded instructions as the back ends need them when translating: the cost
// of a taken branch, the worst cost an instruction can have while control stays on the
// straight path, and the bound of a straight run of instructions built from it.
#pragma once

#include <cstddef>

#include "tools/translate65/decoder.h"

namespace translate65 {

// A taken branch (BRA included): base + 1, + 1 more when the target lies in another page
// than the instruction after the branch.
int taken_cost(const Instruction& in);

// The highest cost of the instruction when control goes on to the next one: the base cost,
// + 1 for a read that indexes across a page (abs,X, abs,Y, (zp),Y), + 1 for ADC and SBC
// (decimal mode); a conditional branch counts as not taken (its base cost: 2, or 5 for
// BBR and BBS).
int worst_case_cost(const Instruction& in);

// The bound of a straight run: the worst-case costs of every instruction but the last, so
// that the run may start whenever cycles + bound is below the limit. 0 for one instruction.
int run_bound(const Instruction* run, size_t count);

}  // namespace translate65
