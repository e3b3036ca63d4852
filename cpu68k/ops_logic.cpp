// Logic: AND, OR, EOR and their immediate forms, NOT, CLR, TST, TAS.
#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

// Executes the 68000's bitwise instructions along with clear, test and test-and-set, and installs
// them by opcode. Three small operation types plug into one Logic template, which supplies the
// register, memory and immediate data paths. Thin wrapper templates give each instruction its own
// name for the size and mode dispatch macros. Results are cut to the operand size before the flags
// are set from them. The install routines decode each opcode, skip encodings that belong to other
// instructions and attach a base cycle cost.
struct AndOp {
    static uint32_t apply(uint32_t a, uint32_t b) { return a & b; }
};
struct OrOp {
    static uint32_t apply(uint32_t a, uint32_t b) { return a | b; }
};
struct EorOp {
    static uint32_t apply(uint32_t a, uint32_t b) { return a ^ b; }
};

template <class Op>
struct Logic {
    template <int Sz, int M>
    static void to_d(M68kCore& c) {
        uint32_t src = read_ea<Sz, M>(c, reg_y(c));
        uint32_t r = reg_x(c);
        // The register supplies all 32 bits, so the mask keeps upper bits out of the flags. OR.B
        // of 0 into 0x1200 must give 0 and set Z, though the unmasked value is nonzero.
        uint32_t result = Op::apply(src, c.d(r)) & size_mask<Sz>;
        write_d<Sz>(c, r, result);
        set_logic_flags<Sz>(c.state, result);
    }
    template <int Sz, int M>
    static void to_ea(M68kCore& c) {
        Operand<Sz, M> dst(c, reg_y(c));
        uint32_t result = Op::apply(c.d(reg_x(c)), dst.read(c)) & size_mask<Sz>;
        dst.write(c, result);
        set_logic_flags<Sz>(c.state, result);
    }
    template <int Sz, int M>
    static void immediate(M68kCore& c) {
        // The immediate comes ahead of the destination's extension words, so it is fetched before
        // the operand is built. The mask applies to the 16-bit fetch alone and trims it for byte
        // size.
        uint32_t src = Sz == 4 ? c.fetch32() : c.fetch16() & size_mask<Sz>;
        Operand<Sz, M> dst(c, reg_y(c));
        uint32_t result = Op::apply(src, dst.read(c)) & size_mask<Sz>;
        dst.write(c, result);
        set_logic_flags<Sz>(c.state, result);
    }
};

template <int Sz, int M>
void op_and_to_d(M68kCore& c) {
    Logic<AndOp>::to_d<Sz, M>(c);
}
template <int Sz, int M>
void op_and_to_ea(M68kCore& c) {
    Logic<AndOp>::to_ea<Sz, M>(c);
}
template <int Sz, int M>
void op_andi(M68kCore& c) {
    Logic<AndOp>::immediate<Sz, M>(c);
}
template <int Sz, int M>
void op_or_to_d(M68kCore& c) {
    Logic<OrOp>::to_d<Sz, M>(c);
}
template <int Sz, int M>
void op_or_to_ea(M68kCore& c) {
    Logic<OrOp>::to_ea<Sz, M>(c);
}
template <int Sz, int M>
void op_ori(M68kCore& c) {
    Logic<OrOp>::immediate<Sz, M>(c);
}
template <int Sz, int M>
void op_eor(M68kCore& c) {
    // EOR has no <ea>,Dn form, so this path also handles a data register as destination, which AND
    // and OR never install for it.
    Logic<EorOp>::to_ea<Sz, M>(c);
}
template <int Sz, int M>
void op_eori(M68kCore& c) {
    Logic<EorOp>::immediate<Sz, M>(c);
}

template <int Sz, int M>
void op_not(M68kCore& c) {
    Operand<Sz, M> dst(c, reg_y(c));
    // Inverting sets the bits above the operand size, so they are masked off: byte 0x0F becomes
    // 0xF0, not 0xFFFFFFF0.
    uint32_t result = ~dst.read(c) & size_mask<Sz>;
    dst.write(c, result);
    set_logic_flags<Sz>(c.state, result);
}

// CLR reads its memory operand before writing it, as the 68000 does.
template <int Sz, int M>
void op_clr(M68kCore& c) {
    Operand<Sz, M> dst(c, reg_y(c));
    // The value is discarded; the call is made for its bus access, which a data register does not
    // have.
    if constexpr (M != 0) dst.read(c);
    dst.write(c, 0);
    set_logic_flags<Sz>(c.state, 0);
}

template <int Sz, int M>
void op_tst(M68kCore& c) {
    set_logic_flags<Sz>(c.state, read_ea<Sz, M>(c, reg_y(c)));
}

template <int Sz, int M>
void op_tas(M68kCore& c) {
    Operand<1, M> dst(c, reg_y(c));
    uint32_t value = dst.read(c);
    // The flags describe the value before bit 7 is set, so an operand of 0 sets Z and is then
    // stored as 0x80. The access is a byte whatever Sz is.
    set_logic_flags<1>(c.state, value);
    dst.write(c, value | 0x80);
}

// Field value 3 would also return 4, so callers must handle it before calling.
int size_of_field(uint32_t field) { return field == 0 ? 1 : field == 1 ? 2 : 4; }

uint32_t to_d_cycles(int size, int m) {
    if (size != 4) return 4 + ea_cycles(m, size);
    // Address registers are not valid sources here, so only data register and immediate take the
    // dearer long cost.
    return (m == 0 || m == 11 ? 8 : 6) + ea_cycles(m, size);
}

// AND (base 0xC000) and OR (0x8000): opmodes 0-2 <ea>,Dn and 4-6 Dn,<ea>.
void install_and_or(uint32_t base, bool is_and) {
    for (uint32_t op = base; op < base + 0x1000; ++op) {
        uint32_t opmode = (op >> 6) & 7;
        if (opmode == 3 || opmode == 7) continue;  // multiply, divide
        int m = ea_mode_of(op);
        if (m < 0) continue;
        int size = size_of_field(opmode & 3);
        if (opmode < 3) {
            // Rejects address registers, which logic instructions cannot use as operands.
            if (!ea_data(m)) continue;
            install(
                op,
                is_and ? CPU68K_BY_SIZE_MODE(op_and_to_d, size, m) : CPU68K_BY_SIZE_MODE(op_or_to_d, size, m),
                to_d_cycles(size, m));
        } else if (ea_memory_alterable(m)) {
            // Register modes under opmodes 4-6 are left free, because those encodings belong to
            // ABCD, SBCD and EXG.
            install(op,
                    is_and ? CPU68K_BY_SIZE_MODE(op_and_to_ea, size, m)
                           : CPU68K_BY_SIZE_MODE(op_or_to_ea, size, m),
                    (size == 4 ? 12 : 8) + ea_cycles(m, size));
        }
    }
}

}  // namespace

void install_logic_group() {
    install_and_or(0xC000, true);
    install_and_or(0x8000, false);

    for (uint32_t x = 0; x < 8; ++x)
        for (uint32_t low = 0; low < 0x100; ++low) {
            uint32_t sf = low >> 6;
            if (sf == 3) continue;
            int size = size_of_field(sf);
            int m = ea_mode_of(low);
            // Skipping address register mode leaves those encodings to CMPM, which shares this
            // block.
            if (m < 0 || !ea_data_alterable(m)) continue;
            install(0xB100 | (x << 9) | low, CPU68K_BY_SIZE_MODE(op_eor, size, m),
                    m == 0 ? (size == 4 ? 8 : 4) : (size == 4 ? 12 : 8) + ea_cycles(m, size));
        }

    for (uint32_t low = 0; low < 0x100; ++low) {
        uint32_t sf = low >> 6;
        int m = ea_mode_of(low);
        if (m < 0 || !ea_data_alterable(m)) continue;
        // Size field 3 is TAS only under 0x4A; under the other high bytes used below it is not one
        // of these instructions, so the loop moves on.
        if (sf == 3) {
            install(0x4AC0 | low, CPU68K_BY_MODE(op_tas, 1, m), m == 0 ? 4 : 10 + ea_cycles(m, 1));
            continue;
        }
        int size = size_of_field(sf);
        uint32_t imm = m == 0 ? (size == 4 ? 16 : 8) : (size == 4 ? 20 : 12) + ea_cycles(m, size);
        install(0x0200 | low, CPU68K_BY_SIZE_MODE(op_andi, size, m), imm);
        // The base is zero, so the low byte is the whole opcode. 0x003C, ORI to CCR, has immediate
        // mode and was already rejected above.
        install(0x0000 | low, CPU68K_BY_SIZE_MODE(op_ori, size, m), imm);
        install(0x0A00 | low, CPU68K_BY_SIZE_MODE(op_eori, size, m), imm);
        uint32_t unary = m == 0 ? (size == 4 ? 6 : 4) : (size == 4 ? 12 : 8) + ea_cycles(m, size);
        install(0x4600 | low, CPU68K_BY_SIZE_MODE(op_not, size, m), unary);
        install(0x4200 | low, CPU68K_BY_SIZE_MODE(op_clr, size, m), unary);
        // TST only reads its operand, so it costs 4 plus the mode for every size, with no write to
        // pay for.
        install(0x4A00 | low, CPU68K_BY_SIZE_MODE(op_tst, size, m), 4 + ea_cycles(m, size));
    }
}

}  // namespace cpu68k
