// Small text helpers of the instruction emitters: mnemonic tests and the hexadecimal
// literals of the generated C++.
#pragma once

#include <cstring>
#include <string>

#include "tools/translate65/decoder.h"
#include "tools/translate65/disassembly.h"

namespace translate65::emit {

inline bool is(const Instruction& in, const char* m) { return std::strcmp(in.mnemonic, m) == 0; }
inline bool starts(const Instruction& in, const char* m) {
    return std::strncmp(in.mnemonic, m, std::strlen(m)) == 0;
}

inline std::string h2(unsigned v) { return hex_literal(v & 0xFF, 2); }
inline std::string h4(unsigned v) { return hex_literal(v & 0xFFFF, 4); }

// ASL A and the other accumulator forms, with INC A and DEC A (implied in the decoder).
inline bool accumulator_form(const Instruction& in) {
    return in.mode == cpu65::Mode::Accumulator || in.opcode == 0x1A || in.opcode == 0x3A;
}

}  // namespace translate65::emit
