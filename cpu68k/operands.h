// Operand access and flag arithmetic shared by the instruction handlers. Sizes are in bytes
// (1, 2, 4); modes are the numbers of ea_mode_index.
#pragma once

#include <cstdint>

#include "cpu68k/core.h"

namespace cpu68k {

template <int Sz>
constexpr uint32_t size_mask = Sz == 1   ? 0xFFu
                               : Sz == 2 ? 0xFFFFu
                                         : 0xFFFFFFFFu;
// Shift that brings an operand's sign bit to bit 7, where the N and V words keep it.
template <int Sz>
constexpr int sign_shift = Sz * 8 - 8;

template <int Sz>
inline uint32_t sign_extend(uint32_t v) {
    if constexpr (Sz == 1) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
    if constexpr (Sz == 2) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
    return v;
}

inline uint32_t reg_y(const M68kCore& c) { return c.state.ir & 7; }
inline uint32_t reg_x(const M68kCore& c) { return (c.state.ir >> 9) & 7; }

template <int Sz>
inline uint32_t read_memory(M68kCore& c, uint32_t address) {
    if constexpr (Sz == 1) return c.read8(address);
    if constexpr (Sz == 2) return c.read16(address);
    return c.read32(address);
}

template <int Sz>
inline void write_memory(M68kCore& c, uint32_t address, uint32_t value) {
    if constexpr (Sz == 1) c.write8(address, value);
    if constexpr (Sz == 2) c.write16(address, value);
    if constexpr (Sz == 4) c.write32(address, value);
}

// Brief extension word of the indexed modes: base + d8 + Xn (word or long index).
inline uint32_t indexed_address(M68kCore& c, uint32_t base) {
    uint32_t ext = c.fetch16();
    uint32_t index = c.state.regs[ext >> 12];
    if (!(ext & 0x800)) index = sign_extend<2>(index);
    return base + sign_extend<1>(ext) + index;
}

// The address of a memory operand; advances PC over extension words and applies the
// increment or decrement of (An)+ and -(An). A7 moves by 2 for byte operands.
template <int Sz, int M>
inline uint32_t ea_address(M68kCore& c, uint32_t r) {
    constexpr uint32_t step = Sz;
    if constexpr (M == 2) return c.a(r);
    if constexpr (M == 3) {
        uint32_t address = c.a(r);
        c.a(r) += (Sz == 1 && r == 7) ? 2 : step;
        return address;
    }
    if constexpr (M == 4) {
        c.a(r) -= (Sz == 1 && r == 7) ? 2 : step;
        return c.a(r);
    }
    if constexpr (M == 5) {
        uint32_t base = c.a(r);
        return base + sign_extend<2>(c.fetch16());
    }
    if constexpr (M == 6) return indexed_address(c, c.a(r));
    if constexpr (M == 7) return sign_extend<2>(c.fetch16());
    if constexpr (M == 8) return c.fetch32();
    if constexpr (M == 9) {
        uint32_t base = c.state.pc;
        return base + sign_extend<2>(c.fetch16());
    }
    if constexpr (M == 10) return indexed_address(c, c.state.pc);
    return 0;
}

// Reads an operand of any mode, zero-extended to 32 bits.
template <int Sz, int M>
inline uint32_t read_ea(M68kCore& c, uint32_t r) {
    if constexpr (M == 0) return c.d(r) & size_mask<Sz>;
    if constexpr (M == 1) return c.a(r) & size_mask<Sz>;
    if constexpr (M == 11) {
        if constexpr (Sz == 4) return c.fetch32();
        return c.fetch16() & size_mask<Sz>;
    }
    if constexpr (M >= 2 && M <= 10) return read_memory<Sz>(c, ea_address<Sz, M>(c, r));
    return 0;
}

// Writes the low Sz bytes of a data register, keeping the rest.
template <int Sz>
inline void write_d(M68kCore& c, uint32_t r, uint32_t value) {
    if constexpr (Sz == 4)
        c.d(r) = value;
    else
        c.d(r) = (c.d(r) & ~size_mask<Sz>) | (value & size_mask<Sz>);
}

// An operand that is read, changed and written back: the address is formed once.
template <int Sz, int M>
struct Operand {
    uint32_t reg;
    uint32_t address = 0;
    Operand(M68kCore& c, uint32_t r) : reg(r) {
        if constexpr (M != 0) address = ea_address<Sz, M>(c, r);
    }
    uint32_t read(M68kCore& c) const {
        if constexpr (M == 0) return c.d(reg) & size_mask<Sz>;
        return read_memory<Sz>(c, address);
    }
    void write(M68kCore& c, uint32_t value) const {
        if constexpr (M == 0)
            write_d<Sz>(c, reg, value);
        else
            write_memory<Sz>(c, address, value);
    }
};

// Writes an operand of a data-alterable mode.
template <int Sz, int M>
inline void write_ea(M68kCore& c, uint32_t r, uint32_t value) {
    if constexpr (M == 0)
        write_d<Sz>(c, r, value);
    else if constexpr (M >= 2 && M <= 8)
        write_memory<Sz>(c, ea_address<Sz, M>(c, r), value);
}

// ---- flags ----

template <int Sz>
inline void set_nz(M68kState& s, uint32_t result) {
    s.flag_n = result >> sign_shift<Sz>;
    s.flag_z = result & size_mask<Sz>;
}

// Logic result: N and Z from the value, V and C cleared.
template <int Sz>
inline void set_logic_flags(M68kState& s, uint32_t result) {
    set_nz<Sz>(s, result);
    s.flag_v = 0;
    s.flag_c = 0;
}

// dst + src (+ carry in); sets X N V C, and Z unless keep_z asks to only clear it.
template <int Sz, bool WithX = false>
inline uint32_t add_flags(M68kState& s, uint32_t src, uint32_t dst) {
    uint64_t r = static_cast<uint64_t>(src & size_mask<Sz>) + (dst & size_mask<Sz>);
    if constexpr (WithX) r += (s.flag_x >> 8) & 1;
    uint32_t result = static_cast<uint32_t>(r) & size_mask<Sz>;
    s.flag_n = result >> sign_shift<Sz>;
    s.flag_v = static_cast<uint32_t>(((src ^ r) & (dst ^ r)) >> sign_shift<Sz>);
    s.flag_c = s.flag_x = static_cast<uint32_t>(r >> sign_shift<Sz>);
    if constexpr (WithX)
        s.flag_z |= result;
    else
        s.flag_z = result;
    return result;
}

// dst - src (- borrow in); sets X N V C and Z as add_flags does.
template <int Sz, bool WithX = false>
inline uint32_t sub_flags(M68kState& s, uint32_t src, uint32_t dst) {
    src &= size_mask<Sz>;
    dst &= size_mask<Sz>;
    uint64_t r = static_cast<uint64_t>(dst) - src;
    if constexpr (WithX) r -= (s.flag_x >> 8) & 1;
    uint32_t result = static_cast<uint32_t>(r) & size_mask<Sz>;
    s.flag_n = result >> sign_shift<Sz>;
    s.flag_v = static_cast<uint32_t>(((src ^ dst) & (r ^ dst)) >> sign_shift<Sz>);
    s.flag_c = s.flag_x = static_cast<uint32_t>(r >> sign_shift<Sz>);
    if constexpr (WithX)
        s.flag_z |= result;
    else
        s.flag_z = result;
    return result;
}

// dst - src for CMP: N Z V C, X untouched.
template <int Sz>
inline void cmp_flags(M68kState& s, uint32_t src, uint32_t dst) {
    src &= size_mask<Sz>;
    dst &= size_mask<Sz>;
    uint64_t r = static_cast<uint64_t>(dst) - src;
    uint32_t result = static_cast<uint32_t>(r) & size_mask<Sz>;
    s.flag_n = result >> sign_shift<Sz>;
    s.flag_z = result;
    s.flag_v = static_cast<uint32_t>(((src ^ dst) & (r ^ dst)) >> sign_shift<Sz>);
    s.flag_c = static_cast<uint32_t>(r >> sign_shift<Sz>);
}

// Set bits of a 16-bit value, without relying on a popcount instruction.
inline uint32_t bit_count16(uint32_t v) {
    v &= 0xFFFF;
    v = v - ((v >> 1) & 0x5555);
    v = (v & 0x3333) + ((v >> 2) & 0x3333);
    v = (v + (v >> 4)) & 0x0F0F;
    return (v + (v >> 8)) & 0x1F;
}

// The 16 conditions of Bcc, DBcc and Scc.
inline bool condition(const M68kState& s, uint32_t cc) {
    switch (cc & 15) {
        case 0:
            return true;
        case 1:
            return false;
        case 2:
            return !(s.flag_c & 0x100) && s.flag_z != 0;  // HI
        case 3:
            return (s.flag_c & 0x100) || s.flag_z == 0;  // LS
        case 4:
            return !(s.flag_c & 0x100);  // CC
        case 5:
            return (s.flag_c & 0x100) != 0;  // CS
        case 6:
            return s.flag_z != 0;  // NE
        case 7:
            return s.flag_z == 0;  // EQ
        case 8:
            return !(s.flag_v & 0x80);  // VC
        case 9:
            return (s.flag_v & 0x80) != 0;  // VS
        case 10:
            return !(s.flag_n & 0x80);  // PL
        case 11:
            return (s.flag_n & 0x80) != 0;  // MI
        case 12:
            return !((s.flag_n ^ s.flag_v) & 0x80);  // GE
        case 13:
            return ((s.flag_n ^ s.flag_v) & 0x80) != 0;  // LT
        case 14:
            return !((s.flag_n ^ s.flag_v) & 0x80) && s.flag_z != 0;  // GT
        default:
            return ((s.flag_n ^ s.flag_v) & 0x80) || s.flag_z == 0;  // LE
    }
}

// Exception vectors raised by instructions.
inline constexpr uint32_t kVecIllegal = 4;
inline constexpr uint32_t kVecZeroDivide = 5;
inline constexpr uint32_t kVecChk = 6;
inline constexpr uint32_t kVecTrapv = 7;
inline constexpr uint32_t kVecPrivilege = 8;
inline constexpr uint32_t kVecLineA = 10;
inline constexpr uint32_t kVecLineF = 11;
inline constexpr uint32_t kVecTrapBase = 32;

// Raises the privilege violation for the current instruction when in user state.
inline bool privileged(M68kCore& c) {
    if (c.state.flag_s) return true;
    c.instruction_exception(kVecPrivilege, c.state.previous_pc);
    return false;
}

}  // namespace cpu68k
