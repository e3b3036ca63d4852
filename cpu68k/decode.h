// Building the instruction table and the cycle tables. Each group of instructions installs its
// own opcodes, handler and cost side by side, so every cost is written once, next to the
// instruction it belongs to.
#pragma once

#include <cstdint>

#include "cpu68k/core.h"

namespace cpu68k {

// Fills instruction_table, instruction_cycles and exception_cycles.
void build_tables();

// Records one opcode's handler and table cost.
inline void install(uint32_t opcode, Handler handler, uint32_t cycles) {
    instruction_table[opcode] = handler;
    instruction_cycles[opcode] = static_cast<uint8_t>(cycles);
}

// Effective-address modes numbered 0-11: Dn, An, (An), (An)+, -(An), d16(An), d8(An,Xn),
// abs.W, abs.L, d16(PC), d8(PC,Xn), #imm. -1 for the unused encodings.
inline int ea_mode_index(uint32_t mode, uint32_t reg) {
    if (mode < 7) return static_cast<int>(mode);
    return reg <= 4 ? 7 + static_cast<int>(reg) : -1;
}
inline int ea_mode_of(uint32_t opcode) { return ea_mode_index((opcode >> 3) & 7, opcode & 7); }

// Addressing time of a mode for byte/word and for long operands.
inline uint32_t ea_cycles(int mode, int size) {
    static constexpr uint8_t word[12] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
    static constexpr uint8_t lng[12] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
    return size == 4 ? lng[mode] : word[mode];
}

// Classes of effective addresses an instruction accepts.
inline bool ea_data_alterable(int m) { return m == 0 || (m >= 2 && m <= 8); }
inline bool ea_memory_alterable(int m) { return m >= 2 && m <= 8; }
inline bool ea_alterable(int m) { return m >= 0 && m <= 8; }
inline bool ea_data(int m) { return m == 0 || (m >= 2 && m <= 11); }
inline bool ea_any(int m) { return m >= 0; }
inline bool ea_memory(int m) { return m >= 2 && m <= 11; }
inline bool ea_control(int m) { return m == 2 || (m >= 5 && m <= 10); }

// Group installers, one per file of instruction handlers.
void install_move_group();
void install_arith_group();
void install_logic_group();
void install_shift_group();
void install_bit_group();
void install_bcd_group();
void install_flow_group();
void install_system_group();
void install_muldiv_group();
void install_multiple_group();

// The handler for opcodes that are no 68000 instruction.
void op_illegal(M68kCore& c);

}  // namespace cpu68k

// Picks the instantiation fn<Size, Mode> for a mode known only at table-building time.
#define CPU68K_BY_MODE(fn, Sz, mode)   \
    ([](int m_) -> ::cpu68k::Handler { \
        switch (m_) {                  \
            case 0:                    \
                return &fn<Sz, 0>;     \
            case 1:                    \
                return &fn<Sz, 1>;     \
            case 2:                    \
                return &fn<Sz, 2>;     \
            case 3:                    \
                return &fn<Sz, 3>;     \
            case 4:                    \
                return &fn<Sz, 4>;     \
            case 5:                    \
                return &fn<Sz, 5>;     \
            case 6:                    \
                return &fn<Sz, 6>;     \
            case 7:                    \
                return &fn<Sz, 7>;     \
            case 8:                    \
                return &fn<Sz, 8>;     \
            case 9:                    \
                return &fn<Sz, 9>;     \
            case 10:                   \
                return &fn<Sz, 10>;    \
            default:                   \
                return &fn<Sz, 11>;    \
        }                              \
    }(mode))

#define CPU68K_BY_SIZE_MODE(fn, size, mode)      \
    ((size) == 1   ? CPU68K_BY_MODE(fn, 1, mode) \
     : (size) == 2 ? CPU68K_BY_MODE(fn, 2, mode) \
                   : CPU68K_BY_MODE(fn, 4, mode))
