// The data path that the instruction emitters share, whichever way they hold P: how an
// instruction's memory is reached under the description's map (RAM in place, ROM read in
// place and never written, every other address through the bus; the run-time rule for
// addresses known only when the instruction runs, or for indexed windows that straddle two
// kinds of memory), its effective address into ea_, its operand into v_, its store, the
// bit test of BBR and BBS, and the target of an indirect jump.
//
// With the bytes of the image known at translation time, a read from a constant address
// inside them is the image's byte there. ROM outside the known bytes (a module whose bytes
// are not known then) is read in place when the instruction runs.
#pragma once

#include <cstdint>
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

// The image bytes known at translation time: `size` bytes for emulated `base` onwards.
struct KnownImage {
    const uint8_t* bytes = nullptr;
    uint32_t base = 0;
    uint32_t size = 0;
    bool holds(uint32_t a) const { return bytes != nullptr && a >= base && a - base < size; }
    uint8_t at(uint32_t a) const { return bytes[a - base]; }
};

// One instruction's data access, as statements of the emitted code.
class DataPath {
  public:
    DataPath(const Description& d, const Instruction& in, const SplitFlagNames& names,
             const KnownImage& known = KnownImage{});
    // The effective address into ea_ and, for an instruction that reads memory or takes an
    // immediate, the operand into v_, then the page-crossing penalty of a read.
    const std::string& operand() const { return operand_; }
    // The statements storing value (an expression) at ea_.
    std::string store(const std::string& value) const;
    bool read_modify_write() const { return rmw_; }
    bool accumulator() const { return acc_; }

  private:
    const SplitFlagNames& names_;
    SplitAccess access_;
    std::string cell_;  // the memory cell of an in-place access
    std::string operand_;
    bool rmw_ = false;
    bool acc_ = false;
};

// STA, STX, STY and STZ: the value they store ("a", "x", "y" or "0"); nullptr for others.
const char* stored_value(const Instruction& in);

// BBR and BBS: the test of their zero-page bit, as a condition.
std::string bit_branch_condition(const Instruction& in, const SplitFlagNames& names);

// The target address of a JMP (abs) or JMP (abs,X), read as the instruction would: its
// pointer bytes in place (RAM or ROM), or by the run-time rule where the pointer can lie on
// the bus or on a RAM mirror.
std::string indirect_jump_target(const Description& d, const Instruction& in, const SplitFlagNames& names);

}  // namespace translate65
