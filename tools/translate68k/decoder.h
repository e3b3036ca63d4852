// The 68000 decoder of the translator: an instruction's length, its control flow and static
// target, how the translation can perform it, and its worst-case cost for a block's budget
// threshold. Lengths are checked against the core's own PC advance over every opcode
// (tests/decoder_test.cpp); costs come from the core's instruction-cycle table.
#pragma once

#include <cstdint>

namespace translate68k {

enum class Flow {
    kSequential,   // the next instruction follows
    kBranch,       // Bcc, DBcc: the target or the next instruction
    kJump,         // BRA, JMP to a known address
    kCall,         // BSR, JSR to a known address: the return address follows
    kDynamicJump,  // JMP through a register
    kDynamicCall,  // JSR through a register
    kReturn,       // RTS
    kException,    // RTE, status-register writes, traps, STOP: the core decides what follows
};

enum class Emit {
    kNative,       // written out as native code on the block's locals
    kRoute,        // performed by the core's own routine; the block goes on after it
    kRouteReturn,  // performed by the core's routine; the chunk returns to the dispatcher
    kNone,         // never translated: the interpreter performs it
};

// The effective-address forms, numbered as the core numbers them: Dn, An, (An), (An)+,
// -(An), d16(An), d8(An,Xn), abs.W, abs.L, d16(PC), d8(PC,Xn), #imm; -1 none.
inline int ea_mode_index(uint32_t mode, uint32_t reg) {
    if (mode < 7) return static_cast<int>(mode);
    return reg <= 4 ? 7 + static_cast<int>(reg) : -1;
}
// Extension words of an effective address for an operand of `size` bytes.
int ea_extension_words(int mode, int size);

struct Instruction {
    uint32_t pc = 0;
    uint16_t words[5] = {};  // the opcode and up to four extension words
    int length = 2;          // bytes
    Flow flow = Flow::kSequential;
    uint32_t target = 0;  // static target of kBranch, kJump, kCall
    Emit emit = Emit::kNone;
    bool valid = false;  // an instruction the core knows
    uint32_t table_cost = 0;
    uint32_t worst_cost = 0;  // the most it can take, for thresholds
    uint16_t opcode() const { return words[0]; }
    uint32_t next() const { return pc + static_cast<uint32_t>(length); }
    bool ends_block() const {
        return flow == Flow::kJump || flow == Flow::kCall || flow == Flow::kDynamicJump ||
               flow == Flow::kDynamicCall || flow == Flow::kReturn || emit == Emit::kRouteReturn;
    }
};

// Length in bytes of the instruction with this opcode (extension words not needed); 2 for
// opcodes that are no instruction.
int instruction_length(uint16_t opcode);

// Decodes the instruction at pc of a 64 KB image (words beyond the image read 0).
Instruction decode(const uint8_t* image, uint32_t pc);

}  // namespace translate68k
