// The 256 opcodes as data: mnemonic, addressing mode, length and base cycle count.
//
// The interpreter charges base_cycles from this table; a translator's decoder reads the
// lengths and costs from it too, so both agree. NOP1, NOP2 and NOP3 are the opcodes that
// the 65C02 leaves undefined (WAI 0xCB and STP 0xDB among them): no-operations of 1, 2
// and 3 bytes that make no bus access beyond the opcode fetch.
#pragma once

#include <array>
#include <cstdint>

namespace cpu65 {

// Describes each opcode byte by an addressing mode and a cost, and derives instruction lengths
// from the mode. A row of the table holds no opcode value: its position is the opcode, so
// inserting or dropping a row would shift every later one. Length is not stored either; it follows
// from the mode through one switch, so a changed mode changes the length with it. The functions
// are constexpr and the cost array is filled at compile time, so there is no set-up call to make
// and no mutable state to share.
enum class Mode : uint8_t {
    // BRK is in this group too, so its length in this table is 1.
    Implied,                  // also the stack instructions and NOP1
    // The register forms of ASL, ROL, LSR, ROR, INC and DEC; their mnemonics equal those of the
    // memory forms, so the mode is what tells them apart.
    Accumulator,              // A
    Immediate,                // #
    ZeroPage,                 // zp
    // The indexed address wraps within page zero: operand 0xF0 with X = 0x20 designates 0x0010,
    // not 0x0110.
    ZeroPageX,                // zp,X
    // Used only by STX (0x96) and LDX (0xB6), where X is the data register and so cannot be the
    // index.
    ZeroPageY,                // zp,Y
    // For JSR and JMP the operand is the destination itself, not the address of data to read or
    // write.
    Absolute,                 // abs
    AbsoluteX,                // abs,X
    AbsoluteY,                // abs,Y
    // X is added to the zero-page operand before the pointer is fetched, unlike the next mode,
    // where Y is added to the pointer after the fetch.
    IndexedIndirect,          // (zp,X)
    IndirectIndexed,          // (zp),Y
    ZeroPageIndirect,         // (zp)
    AbsoluteIndirect,         // (abs), JMP only
    AbsoluteIndexedIndirect,  // (abs,X), JMP only
    // The operand is a signed displacement from the address after the two-byte instruction: at
    // 0x1000 an operand of 0xFE (-2) gives 0x1002 - 2 = 0x1000, a branch to itself.
    Relative,                 // rel
    // Two operand bytes, the zero-page address and then the displacement, which counts from the
    // address after all three bytes. The number of the tested bit is no operand; it is part of the
    // opcode and the mnemonic.
    ZeroPageRelative,         // zp,rel (BBR, BBS)
    // Kept apart from Immediate, though equally long, because the operand byte must not cause a
    // bus access.
    SkipOne,                  // NOP2: skips one byte without reading it
    SkipTwo,                  // NOP3: skips two bytes without reading them
};

// Total bytes, opcode included. Only the one-byte and three-byte modes are listed, so a mode added
// to the enum without a case here silently counts as two bytes.
constexpr int mode_length(Mode m) {
    switch (m) {
        case Mode::Implied:
        case Mode::Accumulator:
            return 1;
        case Mode::Absolute:
        case Mode::AbsoluteX:
        case Mode::AbsoluteY:
        case Mode::AbsoluteIndirect:
        case Mode::AbsoluteIndexedIndirect:
        case Mode::ZeroPageRelative:
        case Mode::SkipTwo:
            return 3;
        // Immediate, Relative, SkipOne and the modes with just a zero-page operand: one byte after
        // the opcode.
        default:
            return 2;
    }
}

struct OpcodeInfo {
    // Not unique: LDA stands in several rows, one for each mode. RMB, SMB, BBR and BBS carry their
    // bit number as a last digit.
    const char* mnemonic;
    Mode mode;
    // The part of the cost that does not depend on operands or flags. BNE has 2, the cost when not
    // taken, and BRA has 2 as well although it always branches, so the cycle for a taken branch is
    // not in this number.
    uint8_t base_cycles;
};

namespace detail {
using M = Mode;
// clang-format off
inline constexpr OpcodeInfo kOpcodes[256] = {
  // 0x00
  {"BRK", M::Implied, 7}, {"ORA", M::IndexedIndirect, 6}, {"NOP2", M::SkipOne, 2}, {"NOP1", M::Implied, 1},
  {"TSB", M::ZeroPage, 5}, {"ORA", M::ZeroPage, 3}, {"ASL", M::ZeroPage, 5}, {"RMB0", M::ZeroPage, 5},
  {"PHP", M::Implied, 3}, {"ORA", M::Immediate, 2}, {"ASL", M::Accumulator, 2}, {"NOP1", M::Implied, 1},
  {"TSB", M::Absolute, 6}, {"ORA", M::Absolute, 4}, {"ASL", M::Absolute, 6}, {"BBR0", M::ZeroPageRelative, 5},
  // 0x10
  {"BPL", M::Relative, 2}, {"ORA", M::IndirectIndexed, 5}, {"ORA", M::ZeroPageIndirect, 5}, {"NOP1", M::Implied, 1},
  {"TRB", M::ZeroPage, 5}, {"ORA", M::ZeroPageX, 4}, {"ASL", M::ZeroPageX, 6}, {"RMB1", M::ZeroPage, 5},
  {"CLC", M::Implied, 2}, {"ORA", M::AbsoluteY, 4}, {"INC", M::Accumulator, 2}, {"NOP1", M::Implied, 1},
  {"TRB", M::Absolute, 6}, {"ORA", M::AbsoluteX, 4}, {"ASL", M::AbsoluteX, 7}, {"BBR1", M::ZeroPageRelative, 5},
  // 0x20
  {"JSR", M::Absolute, 6}, {"AND", M::IndexedIndirect, 6}, {"NOP2", M::SkipOne, 2}, {"NOP1", M::Implied, 1},
  {"BIT", M::ZeroPage, 3}, {"AND", M::ZeroPage, 3}, {"ROL", M::ZeroPage, 5}, {"RMB2", M::ZeroPage, 5},
  {"PLP", M::Implied, 4}, {"AND", M::Immediate, 2}, {"ROL", M::Accumulator, 2}, {"NOP1", M::Implied, 1},
  {"BIT", M::Absolute, 4}, {"AND", M::Absolute, 4}, {"ROL", M::Absolute, 6}, {"BBR2", M::ZeroPageRelative, 5},
  // 0x30
  {"BMI", M::Relative, 2}, {"AND", M::IndirectIndexed, 5}, {"AND", M::ZeroPageIndirect, 5}, {"NOP1", M::Implied, 1},
  {"BIT", M::ZeroPageX, 4}, {"AND", M::ZeroPageX, 4}, {"ROL", M::ZeroPageX, 6}, {"RMB3", M::ZeroPage, 5},
  {"SEC", M::Implied, 2}, {"AND", M::AbsoluteY, 4}, {"DEC", M::Accumulator, 2}, {"NOP1", M::Implied, 1},
  {"BIT", M::AbsoluteX, 4}, {"AND", M::AbsoluteX, 4}, {"ROL", M::AbsoluteX, 7}, {"BBR3", M::ZeroPageRelative, 5},
  // 0x40
  {"RTI", M::Implied, 6}, {"EOR", M::IndexedIndirect, 6}, {"NOP2", M::SkipOne, 2}, {"NOP1", M::Implied, 1},
  {"NOP2", M::SkipOne, 2}, {"EOR", M::ZeroPage, 3}, {"LSR", M::ZeroPage, 5}, {"RMB4", M::ZeroPage, 5},
  {"PHA", M::Implied, 3}, {"EOR", M::Immediate, 2}, {"LSR", M::Accumulator, 2}, {"NOP1", M::Implied, 1},
  {"JMP", M::Absolute, 3}, {"EOR", M::Absolute, 4}, {"LSR", M::Absolute, 6}, {"BBR4", M::ZeroPageRelative, 5},
  // 0x50
  {"BVC", M::Relative, 2}, {"EOR", M::IndirectIndexed, 5}, {"EOR", M::ZeroPageIndirect, 5}, {"NOP1", M::Implied, 1},
  {"NOP2", M::SkipOne, 2}, {"EOR", M::ZeroPageX, 4}, {"LSR", M::ZeroPageX, 6}, {"RMB5", M::ZeroPage, 5},
  {"CLI", M::Implied, 2}, {"EOR", M::AbsoluteY, 4}, {"PHY", M::Implied, 3}, {"NOP1", M::Implied, 1},
  {"NOP3", M::SkipTwo, 2}, {"EOR", M::AbsoluteX, 4}, {"LSR", M::AbsoluteX, 7}, {"BBR5", M::ZeroPageRelative, 5},
  // 0x60
  {"RTS", M::Implied, 6}, {"ADC", M::IndexedIndirect, 6}, {"NOP2", M::SkipOne, 2}, {"NOP1", M::Implied, 1},
  {"STZ", M::ZeroPage, 3}, {"ADC", M::ZeroPage, 3}, {"ROR", M::ZeroPage, 5}, {"RMB6", M::ZeroPage, 5},
  {"PLA", M::Implied, 4}, {"ADC", M::Immediate, 2}, {"ROR", M::Accumulator, 2}, {"NOP1", M::Implied, 1},
  {"JMP", M::AbsoluteIndirect, 6}, {"ADC", M::Absolute, 4}, {"ROR", M::Absolute, 6}, {"BBR6", M::ZeroPageRelative, 5},
  // 0x70
  {"BVS", M::Relative, 2}, {"ADC", M::IndirectIndexed, 5}, {"ADC", M::ZeroPageIndirect, 5}, {"NOP1", M::Implied, 1},
  {"STZ", M::ZeroPageX, 4}, {"ADC", M::ZeroPageX, 4}, {"ROR", M::ZeroPageX, 6}, {"RMB7", M::ZeroPage, 5},
  {"SEI", M::Implied, 2}, {"ADC", M::AbsoluteY, 4}, {"PLY", M::Implied, 4}, {"NOP1", M::Implied, 1},
  {"JMP", M::AbsoluteIndexedIndirect, 6}, {"ADC", M::AbsoluteX, 4}, {"ROR", M::AbsoluteX, 7}, {"BBR7", M::ZeroPageRelative, 5},
  // 0x80
  {"BRA", M::Relative, 2}, {"STA", M::IndexedIndirect, 6}, {"NOP2", M::SkipOne, 2}, {"NOP1", M::Implied, 1},
  {"STY", M::ZeroPage, 3}, {"STA", M::ZeroPage, 3}, {"STX", M::ZeroPage, 3}, {"SMB0", M::ZeroPage, 5},
  {"DEY", M::Implied, 2}, {"BIT", M::Immediate, 2}, {"TXA", M::Implied, 2}, {"NOP1", M::Implied, 1},
  {"STY", M::Absolute, 4}, {"STA", M::Absolute, 4}, {"STX", M::Absolute, 4}, {"BBS0", M::ZeroPageRelative, 5},
  // 0x90
  {"BCC", M::Relative, 2}, {"STA", M::IndirectIndexed, 6}, {"STA", M::ZeroPageIndirect, 5}, {"NOP1", M::Implied, 1},
  {"STY", M::ZeroPageX, 4}, {"STA", M::ZeroPageX, 4}, {"STX", M::ZeroPageY, 4}, {"SMB1", M::ZeroPage, 5},
  {"TYA", M::Implied, 2}, {"STA", M::AbsoluteY, 5}, {"TXS", M::Implied, 2}, {"NOP1", M::Implied, 1},
  {"STZ", M::Absolute, 4}, {"STA", M::AbsoluteX, 5}, {"STZ", M::AbsoluteX, 5}, {"BBS1", M::ZeroPageRelative, 5},
  // 0xA0
  {"LDY", M::Immediate, 2}, {"LDA", M::IndexedIndirect, 6}, {"LDX", M::Immediate, 2}, {"NOP1", M::Implied, 1},
  {"LDY", M::ZeroPage, 3}, {"LDA", M::ZeroPage, 3}, {"LDX", M::ZeroPage, 3}, {"SMB2", M::ZeroPage, 5},
  {"TAY", M::Implied, 2}, {"LDA", M::Immediate, 2}, {"TAX", M::Implied, 2}, {"NOP1", M::Implied, 1},
  {"LDY", M::Absolute, 4}, {"LDA", M::Absolute, 4}, {"LDX", M::Absolute, 4}, {"BBS2", M::ZeroPageRelative, 5},
  // 0xB0
  {"BCS", M::Relative, 2}, {"LDA", M::IndirectIndexed, 5}, {"LDA", M::ZeroPageIndirect, 5}, {"NOP1", M::Implied, 1},
  {"LDY", M::ZeroPageX, 4}, {"LDA", M::ZeroPageX, 4}, {"LDX", M::ZeroPageY, 4}, {"SMB3", M::ZeroPage, 5},
  {"CLV", M::Implied, 2}, {"LDA", M::AbsoluteY, 4}, {"TSX", M::Implied, 2}, {"NOP1", M::Implied, 1},
  {"LDY", M::AbsoluteX, 4}, {"LDA", M::AbsoluteX, 4}, {"LDX", M::AbsoluteY, 4}, {"BBS3", M::ZeroPageRelative, 5},
  // 0xC0
  {"CPY", M::Immediate, 2}, {"CMP", M::IndexedIndirect, 6}, {"NOP2", M::SkipOne, 2}, {"NOP1", M::Implied, 1},
  {"CPY", M::ZeroPage, 3}, {"CMP", M::ZeroPage, 3}, {"DEC", M::ZeroPage, 5}, {"SMB4", M::ZeroPage, 5},
  {"INY", M::Implied, 2}, {"CMP", M::Immediate, 2}, {"DEX", M::Implied, 2}, {"NOP1", M::Implied, 1},
  {"CPY", M::Absolute, 4}, {"CMP", M::Absolute, 4}, {"DEC", M::Absolute, 6}, {"BBS4", M::ZeroPageRelative, 5},
  // 0xD0
  {"BNE", M::Relative, 2}, {"CMP", M::IndirectIndexed, 5}, {"CMP", M::ZeroPageIndirect, 5}, {"NOP1", M::Implied, 1},
  {"NOP2", M::SkipOne, 2}, {"CMP", M::ZeroPageX, 4}, {"DEC", M::ZeroPageX, 6}, {"SMB5", M::ZeroPage, 5},
  {"CLD", M::Implied, 2}, {"CMP", M::AbsoluteY, 4}, {"PHX", M::Implied, 3}, {"NOP1", M::Implied, 1},
  {"NOP3", M::SkipTwo, 2}, {"CMP", M::AbsoluteX, 4}, {"DEC", M::AbsoluteX, 7}, {"BBS5", M::ZeroPageRelative, 5},
  // 0xE0
  {"CPX", M::Immediate, 2}, {"SBC", M::IndexedIndirect, 6}, {"NOP2", M::SkipOne, 2}, {"NOP1", M::Implied, 1},
  {"CPX", M::ZeroPage, 3}, {"SBC", M::ZeroPage, 3}, {"INC", M::ZeroPage, 5}, {"SMB6", M::ZeroPage, 5},
  {"INX", M::Implied, 2}, {"SBC", M::Immediate, 2}, {"NOP", M::Implied, 2}, {"NOP1", M::Implied, 1},
  {"CPX", M::Absolute, 4}, {"SBC", M::Absolute, 4}, {"INC", M::Absolute, 6}, {"BBS6", M::ZeroPageRelative, 5},
  // 0xF0
  {"BEQ", M::Relative, 2}, {"SBC", M::IndirectIndexed, 5}, {"SBC", M::ZeroPageIndirect, 5}, {"NOP1", M::Implied, 1},
  {"NOP2", M::SkipOne, 2}, {"SBC", M::ZeroPageX, 4}, {"INC", M::ZeroPageX, 6}, {"SMB7", M::ZeroPage, 5},
  {"SED", M::Implied, 2}, {"SBC", M::AbsoluteY, 4}, {"PLX", M::Implied, 4}, {"NOP1", M::Implied, 1},
  {"NOP3", M::SkipTwo, 2}, {"SBC", M::AbsoluteX, 4}, {"INC", M::AbsoluteX, 7}, {"BBS7", M::ZeroPageRelative, 5},
};
// clang-format on

constexpr std::array<uint8_t, 256> make_base_cycles() {
    // The zero initialisation matters: before C++20 a constexpr function may not define an
    // uninitialised variable.
    std::array<uint8_t, 256> t{};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int i = 0; i < 256; ++i) t[i] = kOpcodes[i].base_cycles;
    return t;
}
}  // namespace detail

// Every uint8_t value is a valid index into the 256 rows, so no range check is needed. The
// reference is to static storage and stays valid for the whole run.
constexpr const OpcodeInfo& opcode_info(uint8_t opcode) { return detail::kOpcodes[opcode]; }
// Distance to the next instruction in memory, whatever the control flow: 0x20 (JSR) is Absolute
// and gives 3, 0x60 (RTS) is Implied and gives 1, and 0x5C (NOP3) is SkipTwo and gives 3.
constexpr int opcode_length(uint8_t opcode) { return mode_length(detail::kOpcodes[opcode].mode); }

// Base cycle counts as a compact byte table for the interpreter's hot path.
inline constexpr std::array<uint8_t, 256> kBaseCycles = detail::make_base_cycles();

}  // namespace cpu65
