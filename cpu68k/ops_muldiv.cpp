// Multiplication and division: MULU, MULS, DIVU, DIVS (word forms, the 68000's only ones).
#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

// MULU: 38 + addressing time in the table, plus 2 per set bit of the source.
template <int Sz, int M>
void op_mulu(M68kCore& c) {
    uint32_t src = read_ea<2, M>(c, reg_y(c));
    uint32_t& r = c.d(reg_x(c));
    r = (r & 0xFFFF) * src;
    set_logic_flags<4>(c.state, r);
    c.cycles_remaining -= 2 * bit_count16(src);
}

// MULS: plus 2 per change between neighbouring bits of the source with a 0 below bit 0.
template <int Sz, int M>
void op_muls(M68kCore& c) {
    uint32_t src = read_ea<2, M>(c, reg_y(c));
    uint32_t& r = c.d(reg_x(c));
    r = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r)) * static_cast<int16_t>(src));
    set_logic_flags<4>(c.state, r);
    c.cycles_remaining -= 2 * bit_count16((src << 1) ^ src);
}

// DIVU and DIVS cost their table entry (140 or 158 plus addressing time); the run-time
// corrects it to the exact time. A zero divisor raises the exception and changes no flag.
// On a DIVU overflow only V is set, as the machine's translated code also does; a DIVS
// overflow sets N and V and clears Z and C, as the 68000 does.
template <int Sz, int M>
void op_divu(M68kCore& c) {
    uint32_t divisor = read_ea<2, M>(c, reg_y(c));
    if (divisor == 0) {
        c.instruction_exception(kVecZeroDivide, c.state.pc);
        return;
    }
    uint32_t& r = c.d(reg_x(c));
    uint32_t quotient = r / divisor;
    if (quotient > 0xFFFF) {
        c.state.flag_v = 0x80;
        return;
    }
    r = ((r % divisor) << 16) | quotient;
    set_logic_flags<2>(c.state, quotient);
}

template <int Sz, int M>
void op_divs(M68kCore& c) {
    int64_t divisor = static_cast<int16_t>(read_ea<2, M>(c, reg_y(c)));
    if (divisor == 0) {
        c.instruction_exception(kVecZeroDivide, c.state.pc);
        return;
    }
    uint32_t& r = c.d(reg_x(c));
    int64_t dividend = static_cast<int32_t>(r);
    int64_t quotient = dividend / divisor;
    if (quotient < -32768 || quotient > 32767) {
        c.state.flag_n = 0x80;
        c.state.flag_z = 1;
        c.state.flag_v = 0x80;
        c.state.flag_c = 0;
        return;
    }
    int64_t remainder = dividend % divisor;
    r = (static_cast<uint32_t>(remainder) << 16) | (static_cast<uint32_t>(quotient) & 0xFFFF);
    set_logic_flags<2>(c.state, static_cast<uint32_t>(quotient));
}

}  // namespace

void install_muldiv_group() {
    for (uint32_t x = 0; x < 8; ++x)
        for (uint32_t low = 0; low < 64; ++low) {
            int m = ea_mode_of(low);
            if (m < 0 || !ea_data(m)) continue;
            uint32_t regs = (x << 9) | low;
            install(0xC0C0 | regs, CPU68K_BY_MODE(op_mulu, 2, m), 38 + ea_cycles(m, 2));
            install(0xC1C0 | regs, CPU68K_BY_MODE(op_muls, 2, m), 38 + ea_cycles(m, 2));
            install(0x80C0 | regs, CPU68K_BY_MODE(op_divu, 2, m), 140 + ea_cycles(m, 2));
            install(0x81C0 | regs, CPU68K_BY_MODE(op_divs, 2, m), 158 + ea_cycles(m, 2));
        }
}

}  // namespace cpu68k
