// Status register and exception instructions: MOVE to and from SR and CCR, ANDI, ORI and
// EORI to CCR and SR, MOVE USP, RTE, STOP, RESET, TRAP, TRAPV, CHK, ILLEGAL and the line A
// and line F emulators.
#include "cpu68k/decode.h"
#include "cpu68k/operands.h"

namespace cpu68k {

namespace {

constexpr int32_t kChkCycles = 10;  // CHK without a trap, before addressing time

// Every status-register write is followed by the interrupt check, so a lowered mask lets a
// pending request in at once.
void write_sr_and_check(M68kCore& c, uint32_t value) {
    c.set_sr(value);
    c.check_interrupts();
}

template <int Sz, int M>
void op_move_from_sr(M68kCore& c) {
    write_ea<2, M>(c, reg_y(c), c.sr());
}

template <int Sz, int M>
void op_move_to_ccr(M68kCore& c) {
    c.set_ccr(read_ea<2, M>(c, reg_y(c)));
}

template <int Sz, int M>
void op_move_to_sr(M68kCore& c) {
    if (!privileged(c)) return;
    write_sr_and_check(c, read_ea<2, M>(c, reg_y(c)));
}

void op_andi_ccr(M68kCore& c) { c.set_ccr(c.ccr() & c.fetch16()); }
void op_ori_ccr(M68kCore& c) { c.set_ccr(c.ccr() | c.fetch16()); }
void op_eori_ccr(M68kCore& c) { c.set_ccr(c.ccr() ^ c.fetch16()); }

void op_andi_sr(M68kCore& c) {
    if (!privileged(c)) return;
    write_sr_and_check(c, c.sr() & c.fetch16());
}
void op_ori_sr(M68kCore& c) {
    if (!privileged(c)) return;
    write_sr_and_check(c, c.sr() | c.fetch16());
}
void op_eori_sr(M68kCore& c) {
    if (!privileged(c)) return;
    write_sr_and_check(c, c.sr() ^ c.fetch16());
}

void op_move_to_usp(M68kCore& c) {
    if (!privileged(c)) return;
    c.state.stack_pointers[kUserStack] = c.a(reg_y(c));
}
void op_move_from_usp(M68kCore& c) {
    if (!privileged(c)) return;
    c.a(reg_y(c)) = c.state.stack_pointers[kUserStack];
}

void op_rte(M68kCore& c) {
    if (!privileged(c)) return;
    uint32_t new_sr = c.pop16();
    c.state.pc = c.pop32();
    write_sr_and_check(c, new_sr);
}

// STOP loads the status register and waits for an interrupt; the rest of the slice is idle.
void op_stop(M68kCore& c) {
    if (!privileged(c)) return;
    uint32_t value = c.fetch16();
    c.state.stopped |= kStopBit;
    write_sr_and_check(c, value);
    if (c.state.stopped) c.use_all_cycles();
}

// RESET drives the reset line of the devices; the processor itself only spends the time.
void op_reset(M68kCore& c) { privileged(c); }

void op_trap(M68kCore& c) { c.instruction_exception(kVecTrapBase + (c.state.ir & 15), c.state.pc); }

void op_trapv(M68kCore& c) {
    if (c.state.flag_v & 0x80) c.instruction_exception(kVecTrapv, c.state.pc);
}

// CHK: traps when Dn is negative or above the bound; N tells which, Z V C are cleared.
// The trap costs the exception's 40 cycles plus addressing time, 2 less when Dn minus the
// bound, as a 16-bit difference, comes out positive (the "above" test ends early).
template <int Sz, int M>
void op_chk(M68kCore& c) {
    int32_t bound = static_cast<int16_t>(read_ea<2, M>(c, reg_y(c)));
    int32_t value = static_cast<int16_t>(c.d(reg_x(c)));
    M68kState& s = c.state;
    s.flag_z = value & 0xFFFF;
    s.flag_v = 0;
    s.flag_c = 0;
    bool above = value > bound;
    if (!above && value >= 0) {
        s.flag_n = 0;
        return;
    }
    s.flag_n = value < 0 ? 0x80 : 0;
    uint32_t difference = static_cast<uint32_t>(value - bound) & 0xFFFF;
    bool early = above || (difference != 0 && !(difference & 0x8000));
    c.exception(kVecChk, s.pc);
    c.cycles_remaining -= exception_cycles[kVecChk] - kChkCycles + (early ? -2 : 0);
}

void op_line_a(M68kCore& c) { c.instruction_exception(kVecLineA, c.state.previous_pc); }
void op_line_f(M68kCore& c) { c.instruction_exception(kVecLineF, c.state.previous_pc); }

}  // namespace

void op_illegal(M68kCore& c) { c.instruction_exception(kVecIllegal, c.state.previous_pc); }

void install_system_group() {
    for (uint32_t low = 0; low < 64; ++low) {
        int m = ea_mode_of(low);
        if (m < 0) continue;
        if (ea_data_alterable(m))
            install(0x40C0 | low, CPU68K_BY_MODE(op_move_from_sr, 2, m), m == 0 ? 6 : 8 + ea_cycles(m, 2));
        if (ea_data(m)) {
            install(0x44C0 | low, CPU68K_BY_MODE(op_move_to_ccr, 2, m), 12 + ea_cycles(m, 2));
            install(0x46C0 | low, CPU68K_BY_MODE(op_move_to_sr, 2, m), 12 + ea_cycles(m, 2));
            for (uint32_t x = 0; x < 8; ++x)
                install(0x4180 | (x << 9) | low, CPU68K_BY_MODE(op_chk, 2, m), kChkCycles + ea_cycles(m, 2));
        }
    }
    install(0x023C, op_andi_ccr, 20);
    install(0x003C, op_ori_ccr, 20);
    install(0x0A3C, op_eori_ccr, 20);
    install(0x027C, op_andi_sr, 20);
    install(0x007C, op_ori_sr, 20);
    install(0x0A7C, op_eori_sr, 20);
    for (uint32_t r = 0; r < 8; ++r) {
        install(0x4E60 | r, op_move_to_usp, 4);
        install(0x4E68 | r, op_move_from_usp, 4);
    }
    install(0x4E73, op_rte, 20);
    install(0x4E72, op_stop, 4);
    install(0x4E70, op_reset, 132);
    for (uint32_t v = 0; v < 16; ++v) install(0x4E40 | v, op_trap, 4);
    install(0x4E76, op_trapv, 4);
    for (uint32_t op = 0xA000; op < 0xB000; ++op) install(op, op_line_a, 4);
    for (uint32_t op = 0xF000; op < 0x10000; ++op) install(op, op_line_f, 4);
}

}  // namespace cpu68k
