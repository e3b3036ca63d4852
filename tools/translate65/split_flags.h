// The split-flag instruction emitter: the C++ statements that perform one 65C02 instruction
// on registers and flags held in locals of the generated function, P kept apart as
//   c_flag   the carry, 0 or 1
//   z_value  Z is set exactly when it is 0
//   n_value  N is its bit 7
//   v_value  V is set exactly when it is not 0
//   p_rest   P & 0x3C: I, D, B and bit 5
// with a, x, y, s the 8-bit registers, `cycles` the 64-bit cycle count (the emitted code adds
// the run-time penalties; the caller adds the base cost) and the memory reached by the
// description's map: the image pointer for RAM and ROM, the bus calls for a constant
// address on the bus side, and the run-time rule (tested per access) for addresses known
// only when the instruction runs, or for indexed windows that straddle two kinds of memory.
// Shared by the back ends whose translated code keeps its state in locals.
#pragma once

#include <string>

#include "tools/translate65/decoder.h"
#include "tools/translate65/description.h"

namespace translate65 {

// The names the emitted statements use for the memory and the machine's calls.
struct SplitFlagNames {
    std::string memory = "m";             // uint8_t* to the 64 KB image
    std::string bus_read = "bus_read";    // int (uint16_t): the machine's bus
    std::string bus_write = "bus_write";  // void (uint16_t, uint8_t)
    std::string rule_read = "rule_read";  // the run-time rule (split_flag_rule_helpers)
    std::string rule_write = "rule_write";
};

// How an instruction's data access is made.
enum class SplitAccess {
    None,   // no data access (or only the stack page)
    Image,  // in place in the image
    Rom,    // reads in place, writes dropped
    Bus,    // the bus calls
    Rule,   // the run-time rule per access
};
SplitAccess split_access(const Description& d, const Instruction& in);

// Statements performing an instruction that does not transfer control (its flow is Next):
// registers, flags, memory and the run-time penalties of its cost.
std::string split_flag_body(const Description& d, const Instruction& in, const SplitFlagNames& names);

// The condition under which a conditional branch (Bxx, BBR, BBS) is taken; "true" for BRA.
std::string split_flag_condition(const Instruction& in, const SplitFlagNames& names);

// The target address of a JMP (abs) or JMP (abs,X), read as the instruction would.
std::string split_flag_indirect_target(const Description& d, const Instruction& in,
                                       const SplitFlagNames& names);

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
