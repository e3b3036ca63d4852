/*
 * Turns raw bytes into Instruction records and sorts opcodes into the classes the translator works
 * with. decode takes mode, cycles and mnemonic from the cpu65 opcode table and adds the control
 * flow from flow_of. The predicates take only an opcode and look the table up again, so they can
 * be asked without a decoded instruction. They match on mnemonic text, so they depend on the
 * spelling used in that table.
 */
#include "tools/translate65/decoder.h"

#include <cstring>

namespace translate65 {
namespace {

using cpu65::Mode;

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool starts(const char* a, const char* prefix) { return std::strncmp(a, prefix, std::strlen(prefix)) == 0; }

Flow flow_of(uint8_t opcode, const cpu65::OpcodeInfo& info) {
    // BRA shares the relative mode with the conditional branches but never falls through, so it is
    // a Jump; as a Branch, the bytes after it would be followed as code.
    if (info.mode == Mode::Relative) return opcode == 0x80 ? Flow::Jump : Flow::Branch;
    if (info.mode == Mode::ZeroPageRelative) return Flow::Branch;
    switch (opcode) {
        case 0x4C:
            return Flow::Jump;
        case 0x20:
            return Flow::Call;
        case 0x60:
            return Flow::Return;
        case 0x40:
            return Flow::ReturnInterrupt;
        case 0x6C:
        case 0x7C:
            return Flow::JumpIndirect;
        case 0x00:
            return Flow::Break;
        default:
            return Flow::Next;
    }
}

}  // namespace

uint16_t Instruction::target() const {
    // Displacements are signed and count from the next instruction: at 0x1000 an op1 of 0xFE is
    // -2, giving 0x1000 + 2 - 2, a branch to itself.
    if (mode == Mode::Relative) return static_cast<uint16_t>(pc + 2 + static_cast<int8_t>(op1));
    // op1 holds the zero-page address here, so the displacement is in op2 and the base is 3 bytes
    // on.
    if (mode == Mode::ZeroPageRelative) return static_cast<uint16_t>(pc + 3 + static_cast<int8_t>(op2));
    // For the indirect jumps this is the address of the pointer, not the place control goes to.
    return operand16();
}

// Both operand bytes are fetched whatever the length, wrapping from 0xFFFF to 0x0000, so the
// buffer must hold the full 64 KB. Shorter instructions carry following bytes in op1 or op2 that
// are not theirs.
Instruction decode(const uint8_t* memory64k, uint16_t pc) {
    Instruction in;
    in.pc = pc;
    in.opcode = memory64k[pc];
    in.op1 = memory64k[static_cast<uint16_t>(pc + 1)];
    in.op2 = memory64k[static_cast<uint16_t>(pc + 2)];
    const cpu65::OpcodeInfo& info = cpu65::opcode_info(in.opcode);
    in.mode = info.mode;
    in.length = static_cast<uint8_t>(cpu65::mode_length(info.mode));
    in.base_cycles = info.base_cycles;
    in.mnemonic = info.mnemonic;
    in.flow = flow_of(in.opcode, info);
    return in;
}

bool is_cmos_only(uint8_t opcode) {
    const cpu65::OpcodeInfo& info = cpu65::opcode_info(opcode);
    const char* m = info.mnemonic;
    if (starts(m, "NOP") && !same(m, "NOP")) return true;  // the undefined opcodes
    if (starts(m, "RMB") || starts(m, "SMB") || starts(m, "BBR") || starts(m, "BBS")) return true;
    if (same(m, "STZ") || same(m, "TSB") || same(m, "TRB") || same(m, "BRA") || same(m, "PHX") ||
        same(m, "PHY") || same(m, "PLX") || same(m, "PLY"))
        return true;
    if (info.mode == Mode::ZeroPageIndirect || info.mode == Mode::AbsoluteIndexedIndirect) return true;
    if (opcode == 0x1A || opcode == 0x3A) return true;  // INC A, DEC A
    if (same(m, "BIT") &&
        (info.mode == Mode::Immediate || info.mode == Mode::ZeroPageX || info.mode == Mode::AbsoluteX))
        return true;
    return false;
}

bool reads_with_page_penalty(uint8_t opcode) {
    const cpu65::OpcodeInfo& info = cpu65::opcode_info(opcode);
    if (info.mode != Mode::AbsoluteX && info.mode != Mode::AbsoluteY && info.mode != Mode::IndirectIndexed)
        return false;
    // Stores and read-modify-writes in these modes yield false, so neither the emitted penalty nor
    // worst_case_cost adds a cycle for them.
    return is_plain_read(opcode);
}

bool is_store(uint8_t opcode) {
    const char* m = cpu65::opcode_info(opcode).mnemonic;
    return same(m, "STA") || same(m, "STX") || same(m, "STY") || same(m, "STZ");
}

bool is_read_modify_write(uint8_t opcode) {
    const cpu65::OpcodeInfo& info = cpu65::opcode_info(opcode);
    // Shifts on the accumulator share their mnemonics with the memory forms, so the mode has to
    // rule them out first.
    if (info.mode == Mode::Accumulator || info.mode == Mode::Implied) return false;
    const char* m = info.mnemonic;
    return same(m, "ASL") || same(m, "LSR") || same(m, "ROL") || same(m, "ROR") || same(m, "INC") ||
           same(m, "DEC") || same(m, "TSB") || same(m, "TRB") || starts(m, "RMB") || starts(m, "SMB");
}

// Works by elimination: whatever has a memory operand and is neither a store nor a
// read-modify-write counts as a read.
bool is_plain_read(uint8_t opcode) {
    const cpu65::OpcodeInfo& info = cpu65::opcode_info(opcode);
    switch (info.mode) {
        case Mode::Implied:
        case Mode::Accumulator:
        case Mode::Immediate:
        case Mode::Relative:
        case Mode::SkipOne:
        case Mode::SkipTwo:
        case Mode::AbsoluteIndirect:
        case Mode::AbsoluteIndexedIndirect:
            return false;
        default:
            break;
    }
    if (info.mode == Mode::ZeroPageRelative) return true;  // BBR/BBS read their zero-page byte
    const uint8_t op = opcode;
    // These two share the absolute mode with real reads, but their operand is a destination, so
    // only the opcode tells them apart.
    if (op == 0x4C || op == 0x20) return false;  // JMP abs, JSR
    return !is_store(op) && !is_read_modify_write(op);
}

}  // namespace translate65
