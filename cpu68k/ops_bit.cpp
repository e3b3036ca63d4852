// Single-bit instructions BTST, BCHG, BCLR, BSET, and MOVEP, which shares their opcode space.
#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

enum BitKind { kBtst, kBchg, kBclr, kBset };

// On a data register the bit number is taken modulo 32 and the operand is long; in memory it
// is taken modulo 8 and the operand is a byte.
template <int Kind, int M>
void bit_operation(M68kCore& c, uint32_t bit) {
    if constexpr (M == 0) {
        uint32_t& r = c.d(reg_y(c));
        uint32_t mask = 1u << (bit & 31);
        c.state.flag_z = r & mask;
        if constexpr (Kind == kBchg) r ^= mask;
        if constexpr (Kind == kBclr) r &= ~mask;
        if constexpr (Kind == kBset) r |= mask;
    } else if constexpr (Kind == kBtst) {
        uint32_t mask = 1u << (bit & 7);
        c.state.flag_z = read_ea<1, M>(c, reg_y(c)) & mask;
    } else {
        uint32_t mask = 1u << (bit & 7);
        Operand<1, M> dst(c, reg_y(c));
        uint32_t value = dst.read(c);
        c.state.flag_z = value & mask;
        if constexpr (Kind == kBchg) value ^= mask;
        if constexpr (Kind == kBclr) value &= ~mask;
        if constexpr (Kind == kBset) value |= mask;
        dst.write(c, value);
    }
}

template <int Kind, int M>
void op_bit_dynamic(M68kCore& c) {
    bit_operation<Kind, M>(c, c.d(reg_x(c)));
}

template <int Kind, int M>
void op_bit_static(M68kCore& c) {
    uint32_t bit = c.fetch16();
    bit_operation<Kind, M>(c, bit);
}

// MOVEP: bytes at every other address from d16(Ay), high byte first.
template <int Sz, int ToMemory>
void op_movep(M68kCore& c) {
    uint32_t address = c.a(reg_y(c)) + sign_extend<2>(c.fetch16());
    uint32_t& r = c.d(reg_x(c));
    if constexpr (ToMemory) {
        for (int i = Sz - 1; i >= 0; --i, address += 2) c.write8(address, r >> (8 * i));
    } else {
        uint32_t value = 0;
        for (int i = 0; i < Sz; ++i, address += 2) value = (value << 8) | c.read8(address);
        write_d<Sz>(c, reg_x(c), value);
    }
}

Handler pick_bit(int kind, int m, bool dynamic) {
    switch (kind) {
        case kBtst:
            return dynamic ? CPU68K_BY_MODE(op_bit_dynamic, kBtst, m)
                           : CPU68K_BY_MODE(op_bit_static, kBtst, m);
        case kBchg:
            return dynamic ? CPU68K_BY_MODE(op_bit_dynamic, kBchg, m)
                           : CPU68K_BY_MODE(op_bit_static, kBchg, m);
        case kBclr:
            return dynamic ? CPU68K_BY_MODE(op_bit_dynamic, kBclr, m)
                           : CPU68K_BY_MODE(op_bit_static, kBclr, m);
        default:
            return dynamic ? CPU68K_BY_MODE(op_bit_dynamic, kBset, m)
                           : CPU68K_BY_MODE(op_bit_static, kBset, m);
    }
}

// Table costs. On a data register BCHG, BCLR and BSET hold the cost for bit numbers 16 and
// above; the run-time takes 2 off for lower bit numbers.
uint32_t bit_cycles(int kind, int m, bool dynamic) {
    uint32_t extra = dynamic ? 0 : 4;  // the bit-number word
    if (m == 11) return 10;            // BTST Dn,#imm
    if (m == 0) {
        static constexpr uint8_t reg[4] = {6, 8, 10, 8};
        return reg[kind] + extra;
    }
    return (kind == kBtst ? 4 : 8) + extra + ea_cycles(m, 1);
}

}  // namespace

void install_bit_group() {
    for (uint32_t low = 0; low < 0x100; ++low) {
        int kind = static_cast<int>(low >> 6);
        int m = ea_mode_of(low);
        if (m < 0) continue;
        // BTST accepts any data mode (immediate only in the register form); the others need a
        // data-alterable destination.
        bool dyn_ok = kind == kBtst ? ea_data(m) : ea_data_alterable(m);
        bool static_ok = kind == kBtst ? (ea_data(m) && m != 11) : ea_data_alterable(m);
        if (static_ok) install(0x0800 | low, pick_bit(kind, m, false), bit_cycles(kind, m, false));
        if (dyn_ok)
            for (uint32_t x = 0; x < 8; ++x)
                install(0x0100 | (x << 9) | low, pick_bit(kind, m, true), bit_cycles(kind, m, true));
    }
    for (uint32_t x = 0; x < 8; ++x)
        for (uint32_t y = 0; y < 8; ++y) {
            uint32_t base = 0x0108 | (x << 9) | y;
            install(base | 0x00, op_movep<2, 0>, 16);
            install(base | 0x40, op_movep<4, 0>, 24);
            install(base | 0x80, op_movep<2, 1>, 16);
            install(base | 0xC0, op_movep<4, 1>, 24);
        }
}

}  // namespace cpu68k
