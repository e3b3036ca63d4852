// The split-flag instruction emitter: the C++ statements that perform one 65C02 instruction
// on registers and flags held in locals of the generated function, P kept apart as
//   c_flag   the carry, 0 or 1
//   z_value  Z is set exactly when it is 0
//   n_value  N is its bit 7
//   v_value  V is set exactly when it is not 0
//   p_rest   P & 0x3C: I, D, B and bit 5
// with a, x, y, s the 8-bit registers, `cycles` the 64-bit cycle count (the emitted code adds
// the run-time penalties; the caller adds the base cost) and the memory reached by the
// description's map as data_path.h makes it.
// Shared by the back ends whose translated code keeps its state in locals.
#pragma once

#include <string>

#include "tools/translate65/data_path.h"
#include "tools/translate65/decoder.h"
#include "tools/translate65/description.h"

namespace translate65 {

// Statements performing an instruction that does not transfer control (its flow is Next):
// registers, flags, memory and the run-time penalties of its cost.
std::string split_flag_body(const Description& d, const Instruction& in, const SplitFlagNames& names);

// The condition under which a conditional branch (Bxx, BBR, BBS) is taken; "true" for BRA.
std::string split_flag_condition(const Instruction& in, const SplitFlagNames& names);

// P packed from the locals, as an expression; and the statements that set the locals from
// a pulled byte (PLP and RTI: bits 4 and 5 set).
std::string split_flag_pack();
std::string split_flag_unpack(const std::string& byte);
// The statements that set the locals from a P value as it stands (at entry).
std::string split_flag_split(const std::string& p);

// Definitions of the run-time rule's two functions under the names given, as static
// inline functions over the description's map: RAM in the image, ROM read in the image
// and never written, every other address through the bus calls.
std::string split_flag_rule_helpers(const Description& d, const SplitFlagNames& names);

}  // namespace translate65
