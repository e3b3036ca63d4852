// Decoding 65C02 instructions from a memory image, with the control-flow facts a translator
// needs: length, base cycles, successors, branch and jump targets. Lengths and cycle counts
// come from the interpreter's opcode table, so decoder and interpreter cannot disagree.
#pragma once

#include <cstdint>

#include "cpu65/opcode_table.h"

namespace translate65 {

// How control leaves an instruction.
enum class Flow : uint8_t {
    Next,             // falls through to the next instruction
    Branch,           // conditional: the next instruction or the target (Bxx, BBR, BBS)
    Jump,             // JMP abs and BRA: the target only
    Call,             // JSR: the target, and the return address after it
    Return,           // RTS: the pulled address plus 1
    ReturnInterrupt,  // RTI: the pulled address
    JumpIndirect,     // JMP (abs) and JMP (abs,X): the address read from memory
    Break,            // BRK: through the IRQ vector
};

struct Instruction {
    uint16_t pc = 0;
    uint8_t opcode = 0;
    uint8_t op1 = 0;  // first operand byte
    uint8_t op2 = 0;  // second operand byte
    cpu65::Mode mode = cpu65::Mode::Implied;
    uint8_t length = 1;
    uint8_t base_cycles = 0;
    const char* mnemonic = "";
    Flow flow = Flow::Next;

    uint16_t next_pc() const { return static_cast<uint16_t>(pc + length); }
    uint16_t operand16() const { return static_cast<uint16_t>(op1 | (op2 << 8)); }
    // Target of a branch (relative or zero-page relative), JMP abs, BRA or JSR.
    uint16_t target() const;
    // The zero-page address that BBR/BBS test.
    uint8_t tested_zp() const { return op1; }
};

// Decodes the instruction at pc from a full 64 KB view (operand bytes wrap at 0xFFFF).
Instruction decode(const uint8_t* memory64k, uint16_t pc);

// Opcode classes that the rules of translated code distinguish.
bool is_cmos_only(uint8_t opcode);             // absent from the NMOS instruction set
bool reads_with_page_penalty(uint8_t opcode);  // +1 cycle when an index crosses a page
bool is_store(uint8_t opcode);                 // STA, STX, STY, STZ
bool is_read_modify_write(uint8_t opcode);     // ASL LSR ROL ROR INC DEC TSB TRB RMB SMB on memory
bool is_plain_read(uint8_t opcode);            // every other instruction that reads a memory operand

}  // namespace translate65
