/*
 * Formats a decoded instruction as one line in the usual 6502 notation, and numbers as hexadecimal
 * text. The addressing mode alone picks the operand's layout; the mnemonic and operand bytes are
 * taken from the Instruction as decoded.
 */
#include "tools/translate65/disassembly.h"

#include <cstdio>

namespace translate65 {

// The mask cuts the value to 16 bits, so 0x1A848 gives a848 and the text fits the buffer.
std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", v & 0xFFFFu);
    return buf;
}

// digits is a minimum width, not a limit: 0x1FF with 2 digits gives 0x1FF, so a caller that wants
// exactly two must mask the value first.
std::string hex_literal(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

std::string disassemble(const Instruction& in) {
    using cpu65::Mode;
    char buf[64];
    // The low byte comes first: op1 = 0x48 and op2 = 0xA8 print as $A848.
    const unsigned w = in.operand16();
    const unsigned z = in.op1;
    switch (in.mode) {
        case Mode::Accumulator:
            std::snprintf(buf, sizeof buf, "%s A", in.mnemonic);
            break;
        case Mode::Immediate:
            std::snprintf(buf, sizeof buf, "%s #$%02X", in.mnemonic, z);
            break;
        case Mode::ZeroPage:
            std::snprintf(buf, sizeof buf, "%s $%02X", in.mnemonic, z);
            break;
        case Mode::ZeroPageX:
            std::snprintf(buf, sizeof buf, "%s $%02X,X", in.mnemonic, z);
            break;
        case Mode::ZeroPageY:
            std::snprintf(buf, sizeof buf, "%s $%02X,Y", in.mnemonic, z);
            break;
        case Mode::Absolute:
            std::snprintf(buf, sizeof buf, "%s $%04X", in.mnemonic, w);
            break;
        case Mode::AbsoluteX:
            std::snprintf(buf, sizeof buf, "%s $%04X,X", in.mnemonic, w);
            break;
        case Mode::AbsoluteY:
            std::snprintf(buf, sizeof buf, "%s $%04X,Y", in.mnemonic, w);
            break;
        case Mode::IndexedIndirect:
            std::snprintf(buf, sizeof buf, "%s ($%02X,X)", in.mnemonic, z);
            break;
        case Mode::IndirectIndexed:
            std::snprintf(buf, sizeof buf, "%s ($%02X),Y", in.mnemonic, z);
            break;
        case Mode::ZeroPageIndirect:
            std::snprintf(buf, sizeof buf, "%s ($%02X)", in.mnemonic, z);
            break;
        case Mode::AbsoluteIndirect:
            std::snprintf(buf, sizeof buf, "%s ($%04X)", in.mnemonic, w);
            break;
        case Mode::AbsoluteIndexedIndirect:
            std::snprintf(buf, sizeof buf, "%s ($%04X,X)", in.mnemonic, w);
            break;
        case Mode::Relative:
            // Shows the resolved address, not the displacement byte stored in the instruction.
            std::snprintf(buf, sizeof buf, "%s $%04X", in.mnemonic, in.target());
            break;
        case Mode::ZeroPageRelative:
            std::snprintf(buf, sizeof buf, "%s $%02X,$%04X", in.mnemonic, z, in.target());
            break;
        default:
            // Modes without an operand to show, such as Implied, come out as the bare mnemonic.
            std::snprintf(buf, sizeof buf, "%s", in.mnemonic);
            break;
    }
    return buf;
}

}  // namespace translate65
