// Which of the three paths each memory access of translated code takes: the memory image,
// the machine's bus, or the interpreter (a hand-over). The choice rests on the addressing
// mode and on every address the instruction can reach, never on an index value, so the
// coverage pass and the code writer decide alike.
#pragma once

#include <cstdint>

#include "tools/translate65/decoder.h"
#include "tools/translate65/description.h"

namespace translate65 {

enum class AccessPath : uint8_t {
    None,       // the instruction reaches no data memory (or only the stack page)
    Image,      // read or written in place
    Bus,        // through the bus call, address computed at run time where indexed
    NoStore,    // a write that can only land on ROM: nothing happens
    Pointer,    // computed from a zero-page pointer: tested at run time
    Interpret,  // the instruction is never translated: always handed to the interpreter
};

// The addresses an instruction's data access may reach, as [first, first + span) modulo
// 65536; span 0 for none. Zero-page modes yield the zero page.
struct Reach {
    uint16_t first = 0;
    uint32_t span = 0;
};
Reach data_reach(const Instruction& in);

// The path of in's data access under the description's memory map.
AccessPath access_path(const Description& d, const Instruction& in);

}  // namespace translate65
