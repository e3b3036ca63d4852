// One-line disassembly of a decoded instruction, for the comments of the generated code
// and for the generator's diagnostics.
#pragma once

#include <string>

#include "tools/translate65/decoder.h"

namespace translate65 {

std::string disassemble(const Instruction& in);
std::string hex4(unsigned v);                     // four lower-case hexadecimal digits
std::string hex_literal(unsigned v, int digits);  // "0x00FF"

}  // namespace translate65
