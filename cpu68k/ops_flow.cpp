// Program flow: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS, RTR, NOP.
#include <array>
#include <utility>

#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

// A branch whose target is its own address waits for an interrupt: the rest of the slice is
// used up at once instead of being spent one loop at a time.
inline void jump(M68kCore& c, uint32_t target) {
    c.state.pc = target;
    if (target == c.state.previous_pc) c.use_all_cycles();
}

// The condition is a template argument, so each of the 16 handlers tests its own directly.

// Bcc with an 8-bit displacement: 10 cycles taken (the table cost), 8 not taken.
template <int CC>
void op_bcc_short(M68kCore& c) {
    if (condition(c.state, CC))
        jump(c, c.state.pc + sign_extend<1>(c.state.ir));
    else
        c.cycles_remaining += 2;
}

// Bcc with a 16-bit displacement: 10 taken, 12 not taken.
template <int CC>
void op_bcc_word(M68kCore& c) {
    uint32_t base = c.state.pc;
    if (condition(c.state, CC)) {
        jump(c, base + sign_extend<2>(c.program16(base)));
    } else {
        c.state.pc = base + 2;
        c.cycles_remaining -= 2;
    }
}

void op_bra_short(M68kCore& c) { jump(c, c.state.pc + sign_extend<1>(c.state.ir)); }
void op_bra_word(M68kCore& c) {
    uint32_t base = c.state.pc;
    jump(c, base + sign_extend<2>(c.program16(base)));
}

void op_bsr_short(M68kCore& c) {
    c.push32(c.state.pc);
    c.state.pc += sign_extend<1>(c.state.ir);
}
void op_bsr_word(M68kCore& c) {
    uint32_t base = c.state.pc;
    uint32_t displacement = sign_extend<2>(c.program16(base));
    c.push32(base + 2);
    c.state.pc = base + displacement;
}

// DBcc: 12 when the condition holds, 10 when it branches, 14 when the counter runs out.
template <int CC>
void op_dbcc(M68kCore& c) {
    uint32_t base = c.state.pc;
    if (condition(c.state, CC)) {
        c.state.pc = base + 2;
        c.cycles_remaining -= 2;
        return;
    }
    uint32_t& r = c.d(reg_y(c));
    uint32_t count = (r - 1) & 0xFFFF;
    r = (r & 0xFFFF0000) | count;
    if (count != 0xFFFF) {
        c.state.pc = base + sign_extend<2>(c.program16(base));
    } else {
        c.state.pc = base + 2;
        c.cycles_remaining -= 4;
    }
}

// Scc: on a data register 4 cycles when false, 6 when true; memory is read before the write.
template <int CC, int M>
void op_scc(M68kCore& c) {
    uint32_t value = condition(c.state, CC) ? 0xFF : 0;
    if constexpr (M == 0) {
        write_d<1>(c, reg_y(c), value);
        if (value) c.cycles_remaining -= 2;
    } else {
        Operand<1, M> dst(c, reg_y(c));
        dst.read(c);
        dst.write(c, value);
    }
}

template <int Sz, int M>
void op_jmp(M68kCore& c) {
    jump(c, ea_address<4, M>(c, reg_y(c)));
}

template <int Sz, int M>
void op_jsr(M68kCore& c) {
    uint32_t target = ea_address<4, M>(c, reg_y(c));
    c.push32(c.state.pc);
    c.state.pc = target;
}

void op_rts(M68kCore& c) { c.state.pc = c.pop32(); }

void op_rtr(M68kCore& c) {
    c.set_ccr(c.pop16());
    c.state.pc = c.pop32();
}

void op_nop(M68kCore&) {}

struct ConditionHandlers {
    Handler bcc_short, bcc_word, dbcc;
    Handler (*scc)(int mode);
};

template <int CC>
Handler pick_scc(int m) {
    return CPU68K_BY_MODE(op_scc, CC, m);
}

template <int... CC>
constexpr std::array<ConditionHandlers, 16> make_condition_handlers(std::integer_sequence<int, CC...>) {
    return {ConditionHandlers{&op_bcc_short<CC>, &op_bcc_word<CC>, &op_dbcc<CC>, &pick_scc<CC>}...};
}

}  // namespace

void install_flow_group() {
    static constexpr auto kByCondition = make_condition_handlers(std::make_integer_sequence<int, 16>{});
    for (uint32_t cc = 0; cc < 16; ++cc)
        for (uint32_t d = 0; d < 256; ++d) {
            uint32_t op = 0x6000 | (cc << 8) | d;
            if (cc == 0)
                install(op, d ? op_bra_short : op_bra_word, 10);
            else if (cc == 1)
                install(op, d ? op_bsr_short : op_bsr_word, 18);
            else
                install(op, d ? kByCondition[cc].bcc_short : kByCondition[cc].bcc_word, 10);
        }

    for (uint32_t cc = 0; cc < 16; ++cc)
        for (uint32_t low = 0; low < 64; ++low) {
            uint32_t op = 0x50C0 | (cc << 8) | low;
            if ((low & 0x38) == 0x08) {
                install(op, kByCondition[cc].dbcc, 10);
                continue;
            }
            int m = ea_mode_of(low);
            if (m < 0 || !ea_data_alterable(m)) continue;
            install(op, kByCondition[cc].scc(m), m == 0 ? 4 : 8 + ea_cycles(m, 1));
        }

    static constexpr uint8_t kJmp[11] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14};
    static constexpr uint8_t kJsr[11] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22};
    for (uint32_t low = 0; low < 64; ++low) {
        int m = ea_mode_of(low);
        if (m < 0 || !ea_control(m)) continue;
        install(0x4EC0 | low, CPU68K_BY_MODE(op_jmp, 4, m), kJmp[m]);
        install(0x4E80 | low, CPU68K_BY_MODE(op_jsr, 4, m), kJsr[m]);
    }

    install(0x4E75, op_rts, 16);
    install(0x4E77, op_rtr, 20);
    install(0x4E71, op_nop, 4);
}

}  // namespace cpu68k
