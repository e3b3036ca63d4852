// Decimal arithmetic: ABCD, SBCD, NBCD. V and N follow the 68000's own results, where the
// manuals leave them undefined.
#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

// Adds and subtracts packed decimal bytes by doing the binary operation first and then correcting
// each digit that carried or borrowed. The register, predecrement and negate handlers share these
// two routines, and X links successive bytes of a longer number.
uint32_t bcd_add(M68kState& s, uint32_t src, uint32_t dst) {
    uint32_t x = (s.flag_x >> 8) & 1;
    uint32_t sum = (src & 0xFF) + (dst & 0xFF) + x;
    uint32_t binary_carries = ((src & dst) | (~sum & (src | dst))) & 0x88;
    // Adding 0x66 exposes digits above 9. For 0x27 + 0x15 the sum is 0x3C, the carries are 0x08
    // and the correction is 8 - 2 = 6, giving 0x42.
    uint32_t decimal_carries = (((sum + 0x66) ^ sum) & 0x110) >> 1;
    uint32_t carries = binary_carries | decimal_carries;
    uint32_t correction = carries - (carries >> 2);
    uint32_t result = sum + correction;
    s.flag_x = s.flag_c = (((carries | (sum & ~result)) >> 7) & 1) << 8;
    s.flag_v = (~sum & result) & 0x80;
    s.flag_n = result & 0x80;
    // A nonzero flag_z means Z is clear, so OR-ing lets Z survive only if every byte of a chain is
    // zero.
    s.flag_z |= result & 0xFF;
    return result & 0xFF;
}

uint32_t bcd_sub(M68kState& s, uint32_t src, uint32_t dst) {
    uint32_t x = (s.flag_x >> 8) & 1;
    src &= 0xFF;
    dst &= 0xFF;
    uint32_t diff = dst - src - x;
    // Bits 3 and 7 mark digits that borrowed. For 0x42 - 0x15 the difference is 0x2D, the borrows
    // are 0x08, and removing 6 gives 0x27.
    uint32_t borrows = ((~dst & src) | (diff & ~(dst ^ src))) & 0x88;
    uint32_t correction = borrows - (borrows >> 2);
    uint32_t result = diff - correction;
    s.flag_x = s.flag_c = (((borrows | (~diff & result)) >> 7) & 1) << 8;
    s.flag_v = (diff & ~result) & 0x80;
    s.flag_n = result & 0x80;
    s.flag_z |= result & 0xFF;
    return result & 0xFF;
}

template <int Sub, int M>
void op_bcd(M68kCore& c) {
    if constexpr (M == 0) {
        uint32_t r = reg_x(c);
        uint32_t src = c.d(reg_y(c));
        write_d<1>(c, r, Sub ? bcd_sub(c.state, src, c.d(r)) : bcd_add(c.state, src, c.d(r)));
    } else {
        // The source is decremented and read first, which matters when both operands use the same
        // register.
        uint32_t src = read_memory<1>(c, ea_address<1, 4>(c, reg_y(c)));
        uint32_t address = ea_address<1, 4>(c, reg_x(c));
        uint32_t dst = read_memory<1>(c, address);
        write_memory<1>(c, address, Sub ? bcd_sub(c.state, src, dst) : bcd_add(c.state, src, dst));
    }
}

template <int Sz, int M>
void op_nbcd(M68kCore& c) {
    Operand<1, M> dst(c, reg_y(c));
    // Computes 0 - operand - X in decimal: 0x01 with X clear gives 0x99 and sets carry.
    dst.write(c, bcd_sub(c.state, dst.read(c), 0));
}

}  // namespace

void install_bcd_group() {
    for (uint32_t x = 0; x < 8; ++x)
        for (uint32_t y = 0; y < 8; ++y) {
            uint32_t regs = (x << 9) | y;
            install(0xC100 | regs, op_bcd<0, 0>, 6);
            install(0xC108 | regs, op_bcd<0, 4>, 18);
            install(0x8100 | regs, op_bcd<1, 0>, 6);
            install(0x8108 | regs, op_bcd<1, 4>, 18);
        }
    for (uint32_t low = 0; low < 64; ++low) {
        int m = ea_mode_of(low);
        if (m < 0 || !ea_data_alterable(m)) continue;
        install(0x4800 | low, CPU68K_BY_MODE(op_nbcd, 1, m), m == 0 ? 6 : 8 + ea_cycles(m, 1));
    }
}

}  // namespace cpu68k
