// Integer arithmetic: ADD, SUB, CMP and their A, I, Q and X forms, CMPM, NEG, NEGX.
#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

// Executes the 68000's integer add, subtract, compare and negate opcodes and enters them in the
// opcode table. Handlers are templates on operand size in bytes and addressing mode. They fetch
// operands, pass them to the shared flag helpers source first and destination second, and store
// the result unless the instruction is a compare. The install routines walk opcode ranges, decode
// size and mode from the bits, skip encodings that belong to other instructions, and pair each
// handler with a base cycle cost. Handlers find their register numbers and quick data in the
// opcode at run time.
template <int Sz, int M>
void op_add_to_d(M68kCore& c) {
    uint32_t src = read_ea<Sz, M>(c, reg_y(c));
    uint32_t r = reg_x(c);
    write_d<Sz>(c, r, add_flags<Sz>(c.state, src, c.d(r)));
}
template <int Sz, int M>
void op_add_to_ea(M68kCore& c) {
    // One Operand serves both the read and the write, so a predecrement or postincrement takes
    // effect once.
    Operand<Sz, M> dst(c, reg_y(c));
    dst.write(c, add_flags<Sz>(c.state, c.d(reg_x(c)), dst.read(c)));
}
template <int Sz, int M>
void op_sub_to_d(M68kCore& c) {
    uint32_t src = read_ea<Sz, M>(c, reg_y(c));
    uint32_t r = reg_x(c);
    write_d<Sz>(c, r, sub_flags<Sz>(c.state, src, c.d(r)));
}
template <int Sz, int M>
void op_sub_to_ea(M68kCore& c) {
    Operand<Sz, M> dst(c, reg_y(c));
    dst.write(c, sub_flags<Sz>(c.state, c.d(reg_x(c)), dst.read(c)));
}
template <int Sz, int M>
void op_cmp(M68kCore& c) {
    uint32_t src = read_ea<Sz, M>(c, reg_y(c));
    cmp_flags<Sz>(c.state, src, c.d(reg_x(c)));
}

template <int Sz, int M>
void op_adda(M68kCore& c) {
    // The source is read before the address register is touched, since a mode such as (A0)+ may
    // change the same register. A word is sign-extended first: 0x8000 adds 0xFFFF8000.
    uint32_t src = sign_extend<Sz>(read_ea<Sz, M>(c, reg_y(c)));
    // The full 32 bits change even for a word source, and the flags are left alone.
    c.a(reg_x(c)) += src;
}
template <int Sz, int M>
void op_suba(M68kCore& c) {
    uint32_t src = sign_extend<Sz>(read_ea<Sz, M>(c, reg_y(c)));
    c.a(reg_x(c)) -= src;
}
template <int Sz, int M>
void op_cmpa(M68kCore& c) {
    uint32_t src = sign_extend<Sz>(read_ea<Sz, M>(c, reg_y(c)));
    // The comparison is always 32 bits wide. Sz only sets how the source is read and extended.
    cmp_flags<4>(c.state, src, c.a(reg_x(c)));
}

template <int Sz>
uint32_t fetch_immediate(M68kCore& c) {
    if constexpr (Sz == 4) return c.fetch32();
    // A byte immediate still takes a whole extension word, of which the low byte counts: 0x1234
    // gives 0x34.
    return c.fetch16() & size_mask<Sz>;
}

template <int Sz, int M>
void op_addi(M68kCore& c) {
    // The immediate precedes the destination's own extension words in the instruction stream, so
    // it must be fetched before the operand is built.
    uint32_t src = fetch_immediate<Sz>(c);
    Operand<Sz, M> dst(c, reg_y(c));
    dst.write(c, add_flags<Sz>(c.state, src, dst.read(c)));
}
template <int Sz, int M>
void op_subi(M68kCore& c) {
    uint32_t src = fetch_immediate<Sz>(c);
    Operand<Sz, M> dst(c, reg_y(c));
    dst.write(c, sub_flags<Sz>(c.state, src, dst.read(c)));
}
template <int Sz, int M>
void op_cmpi(M68kCore& c) {
    uint32_t src = fetch_immediate<Sz>(c);
    cmp_flags<Sz>(c.state, src, read_ea<Sz, M>(c, reg_y(c)));
}

// The quick data 1-8, with 0 standing for 8.
inline uint32_t quick_data(const M68kCore& c) {
    uint32_t q = (c.state.ir >> 9) & 7;
    return q ? q : 8;
}

template <int Sz, int M>
void op_addq(M68kCore& c) {
    // On an address register the whole 32 bits change whatever the size, and no flags are set.
    if constexpr (M == 1) {
        c.a(reg_y(c)) += quick_data(c);
    } else {
        Operand<Sz, M> dst(c, reg_y(c));
        dst.write(c, add_flags<Sz>(c.state, quick_data(c), dst.read(c)));
    }
}
template <int Sz, int M>
void op_subq(M68kCore& c) {
    if constexpr (M == 1) {
        c.a(reg_y(c)) -= quick_data(c);
    } else {
        Operand<Sz, M> dst(c, reg_y(c));
        dst.write(c, sub_flags<Sz>(c.state, quick_data(c), dst.read(c)));
    }
}

// ADDX and SUBX: mode 0 is Dy,Dx; mode 4 is -(Ay),-(Ax).
template <int Sz, int M>
void op_addx(M68kCore& c) {
    if constexpr (M == 0) {
        uint32_t r = reg_x(c);
        write_d<Sz>(c, r, add_flags<Sz, true>(c.state, c.d(reg_y(c)), c.d(r)));
    } else {
        // The source is decremented and read before the destination address is formed. With Ay and
        // Ax both A0 = 0x1008 and long size, the source comes from 0x1004 and the destination from
        // 0x1000.
        uint32_t src = read_memory<Sz>(c, ea_address<Sz, 4>(c, reg_y(c)));
        // The address is kept for the write, because forming it again would decrement Ax a second
        // time.
        uint32_t address = ea_address<Sz, 4>(c, reg_x(c));
        uint32_t dst = read_memory<Sz>(c, address);
        write_memory<Sz>(c, address, add_flags<Sz, true>(c.state, src, dst));
    }
}
template <int Sz, int M>
void op_subx(M68kCore& c) {
    if constexpr (M == 0) {
        uint32_t r = reg_x(c);
        write_d<Sz>(c, r, sub_flags<Sz, true>(c.state, c.d(reg_y(c)), c.d(r)));
    } else {
        uint32_t src = read_memory<Sz>(c, ea_address<Sz, 4>(c, reg_y(c)));
        uint32_t address = ea_address<Sz, 4>(c, reg_x(c));
        uint32_t dst = read_memory<Sz>(c, address);
        write_memory<Sz>(c, address, sub_flags<Sz, true>(c.state, src, dst));
    }
}

// CMPM (Ay)+,(Ax)+.
template <int Sz, int M>
void op_cmpm(M68kCore& c) {
    // The source access and its increment come first, so (A0)+,(A0)+ compares two consecutive
    // items.
    uint32_t src = read_memory<Sz>(c, ea_address<Sz, 3>(c, reg_y(c)));
    uint32_t dst = read_memory<Sz>(c, ea_address<Sz, 3>(c, reg_x(c)));
    cmp_flags<Sz>(c.state, src, dst);
}

template <int Sz, int M>
void op_neg(M68kCore& c) {
    Operand<Sz, M> dst(c, reg_y(c));
    // The operand is the source and zero the destination, giving 0 - operand: byte 0x01 becomes
    // 0xFF with a borrow.
    dst.write(c, sub_flags<Sz>(c.state, dst.read(c), 0));
}
template <int Sz, int M>
void op_negx(M68kCore& c) {
    Operand<Sz, M> dst(c, reg_y(c));
    dst.write(c, sub_flags<Sz, true>(c.state, dst.read(c), 0));
}

// Field value 3 would also give 4, so callers must filter it out first; in those opcodes it marks
// other instructions.
int size_of_field(uint32_t field) { return field == 0 ? 1 : field == 1 ? 2 : 4; }

// ADD, SUB, CMP <ea>,Dn: 4 + ea for byte and word; 6 + ea for long, 8 + ea when the source
// is a register or immediate.
uint32_t to_d_cycles(int size, int m, bool is_cmp) {
    if (size != 4) return 4 + ea_cycles(m, size);
    // Modes 0 and 1 are the registers and 11 is immediate. CMP.L is exempt and stays at 6.
    if (!is_cmp && (m <= 1 || m == 11)) return 8 + ea_cycles(m, size);
    return 6 + ea_cycles(m, size);
}

// Fills one 4096-opcode block. Bits 6-8 are the opmode: 0xD0C1 has opmode 3 and mode 0, so it
// becomes ADDA.W D1,A0 at 8 cycles plus the mode's cost.
void install_add_sub_cmp(uint32_t base, int kind) {  // kind 0 ADD, 1 SUB, 2 CMP
    for (uint32_t op = base; op < base + 0x1000; ++op) {
        int m = ea_mode_of(op);
        if (m < 0) continue;
        uint32_t opmode = (op >> 6) & 7;
        // Must come before size_of_field, which would read the low opmode bits 3 as long for both
        // forms.
        if (opmode == 3 || opmode == 7) {  // ADDA, SUBA, CMPA
            int size = opmode == 3 ? 2 : 4;
            uint32_t cycles;
            if (kind == 2)
                cycles = 6 + ea_cycles(m, size);
            else if (size == 2)
                cycles = 8 + ea_cycles(m, size);
            else
                cycles = (m <= 1 || m == 11 ? 8 : 6) + ea_cycles(m, size);
            Handler h = kind == 0   ? CPU68K_BY_SIZE_MODE(op_adda, size, m)
                        : kind == 1 ? CPU68K_BY_SIZE_MODE(op_suba, size, m)
                                    : CPU68K_BY_SIZE_MODE(op_cmpa, size, m);
            install(op, h, cycles);
            continue;
        }
        int size = size_of_field(opmode & 3);
        if (opmode < 3) {
            // Address registers have no byte access.
            if (size == 1 && m == 1) continue;
            Handler h = kind == 0   ? CPU68K_BY_SIZE_MODE(op_add_to_d, size, m)
                        : kind == 1 ? CPU68K_BY_SIZE_MODE(op_sub_to_d, size, m)
                                    : CPU68K_BY_SIZE_MODE(op_cmp, size, m);
            install(op, h, to_d_cycles(size, m, kind == 2));
            continue;
        }
        // The raw field is needed from here on, since these opmodes reuse register modes 0 and 1
        // for other instructions.
        uint32_t mode_field = (op >> 3) & 7;
        if (kind == 2) {
            if (mode_field == 1) install(op, CPU68K_BY_SIZE_MODE(op_cmpm, size, 3), size == 4 ? 20 : 12);
            continue;  // EOR is installed with the logic group
        }
        if (mode_field == 0 || mode_field == 1) {  // ADDX, SUBX
            // Field value 1 means predecrement here, so the handler is given mode 4 instead of
            // address register direct.
            int xm = mode_field == 0 ? 0 : 4;
            uint32_t cycles = mode_field == 0 ? (size == 4 ? 8 : 4) : (size == 4 ? 30 : 18);
            install(
                op,
                kind == 0 ? CPU68K_BY_SIZE_MODE(op_addx, size, xm) : CPU68K_BY_SIZE_MODE(op_subx, size, xm),
                cycles);
            continue;
        }
        // Drops destinations that cannot be written, such as PC-relative and immediate.
        if (!ea_memory_alterable(m)) continue;
        install(op,
                kind == 0 ? CPU68K_BY_SIZE_MODE(op_add_to_ea, size, m)
                          : CPU68K_BY_SIZE_MODE(op_sub_to_ea, size, m),
                (size == 4 ? 12 : 8) + ea_cycles(m, size));
    }
}

}  // namespace

void install_arith_group() {
    install_add_sub_cmp(0xD000, 0);
    install_add_sub_cmp(0x9000, 1);
    install_add_sub_cmp(0xB000, 2);

    // The low byte holds size and addressing mode in the same layout for all five instructions, so
    // one pass serves them and only the high byte differs.
    for (uint32_t low = 0; low < 0x100; ++low) {
        uint32_t sf = low >> 6;
        if (sf == 3) continue;
        int size = size_of_field(sf);
        int m = ea_mode_of(low);
        if (m < 0 || !ea_data_alterable(m)) continue;
        uint32_t alu = m == 0 ? (size == 4 ? 16 : 8) : (size == 4 ? 20 : 12) + ea_cycles(m, size);
        // CMPI costs less than ADDI and SUBI because nothing is written back.
        uint32_t cmp = m == 0 ? (size == 4 ? 14 : 8) : (size == 4 ? 12 : 8) + ea_cycles(m, size);
        install(0x0600 | low, CPU68K_BY_SIZE_MODE(op_addi, size, m), alu);
        install(0x0400 | low, CPU68K_BY_SIZE_MODE(op_subi, size, m), alu);
        install(0x0C00 | low, CPU68K_BY_SIZE_MODE(op_cmpi, size, m), cmp);
        uint32_t unary = m == 0 ? (size == 4 ? 6 : 4) : (size == 4 ? 12 : 8) + ea_cycles(m, size);
        install(0x4400 | low, CPU68K_BY_SIZE_MODE(op_neg, size, m), unary);
        install(0x4000 | low, CPU68K_BY_SIZE_MODE(op_negx, size, m), unary);
    }

    for (uint32_t op = 0x5000; op < 0x6000; ++op) {
        uint32_t sf = (op >> 6) & 3;
        if (sf == 3) continue;  // Scc, DBcc
        int size = size_of_field(sf);
        int m = ea_mode_of(op);
        // Unlike the immediate forms, the quick forms accept an address register, but not at byte
        // size.
        if (m < 0 || !ea_alterable(m) || (m == 1 && size == 1)) continue;
        uint32_t cycles = m == 0   ? (size == 4 ? 8 : 4)
                          : m == 1 ? 8
                                   : (size == 4 ? 12 : 8) + ea_cycles(m, size);
        // Bit 8 selects SUBQ: 0x5340 has quick data 1, bit 8 set and word size, so it is SUBQ.W
        // #1,D0 at 4 cycles.
        bool sub = op & 0x100;
        install(op, sub ? CPU68K_BY_SIZE_MODE(op_subq, size, m) : CPU68K_BY_SIZE_MODE(op_addq, size, m),
                cycles);
    }
}

}  // namespace cpu68k
