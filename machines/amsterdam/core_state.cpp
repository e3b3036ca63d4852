#include "machines/amsterdam/core_state.h"

#include "machines/amsterdam/chunk_support.h"

namespace brisel::amsterdam {

namespace {

using cpu68k::M68kState;

constexpr uint32_t kVectorZeroDivide = 5;
constexpr uint32_t kVectorPrivilege = 8;
constexpr uint32_t kVectorUninitialised = 15;
constexpr uint32_t kVectorSpurious = 24;
constexpr uint32_t kVectorAutovectors = 24;  // + level

constexpr uint32_t kRte = 0x4E73;
constexpr uint32_t kAndiSr = 0x027C;
constexpr uint32_t kOriSr = 0x007C;

int bank_slot(uint32_t s, uint32_t m) {
    return s ? (m ? cpu68k::kMasterStack : cpu68k::kInterruptStack) : cpu68k::kUserStack;
}

// Supervisor state for an exception: trace off, the active A7 saved as the stack pointer of
// the state left, A7 the interrupt stack pointer (the master one when M is set).
void enter_supervisor(M68kState& s) {
    s.flag_t1 = s.flag_t0 = 0;
    s.stack_pointers[bank_slot(s.flag_s, s.flag_m)] = s.regs[15];
    s.flag_s = 1;
    s.regs[15] = s.stack_pointers[bank_slot(1, s.flag_m)];
}

// The 68000's short frame: the PC, then the status register on top.
void push_frame(M68kState& s, uint32_t pc, uint32_t sr) {
    s.regs[15] -= 4;
    chunk::wr32(s.regs[15], pc);
    s.regs[15] -= 2;
    chunk::wr16(s.regs[15], sr);
}

// An exception raised by the instruction in the instruction register, whose table cost the
// route charges afterwards: here the exception's cost less that one.
void instruction_exception(uint32_t vector, uint32_t frame_pc) {
    M68kState& s = ams_cpu.state;
    uint32_t sr = ams_xlate_status_register();
    enter_supervisor(s);
    push_frame(s, frame_pc, sr);
    s.pc = chunk::rd32(s.vector_base + 4 * vector);
    ams_cpu.cycles_remaining -= static_cast<int32_t>(cpu68k::exception_cycles[vector]) -
                                static_cast<int32_t>(cpu68k::instruction_cycles[s.ir & 0xFFFF]);
}

}  // namespace

uint32_t ams_xlate_status_register() {
    const M68kState& s = ams_cpu.state;
    return (s.flag_t1 << 15) | (s.flag_t0 << 14) | (s.flag_s << 13) | (s.flag_m << 12) | (s.int_mask << 8) |
           ((s.flag_x >> 4) & 0x10) | ((s.flag_n >> 4) & 0x08) | (s.flag_z == 0 ? 0x04 : 0) |
           ((s.flag_v >> 6) & 0x02) | ((s.flag_c >> 8) & 0x01);
}

void ams_xlate_set_status_register(uint32_t value) {
    M68kState& s = ams_cpu.state;
    value &= s.sr_mask;
    s.flag_t1 = (value >> 15) & 1;
    s.flag_t0 = (value >> 14) & 1;
    s.int_mask = (value >> 8) & 7;
    s.flag_x = (value << 4) & 0x100;
    s.flag_n = (value << 4) & 0x80;
    s.flag_z = ~value & 0x04;
    s.flag_v = (value << 6) & 0x80;
    s.flag_c = (value << 8) & 0x100;
    // A7 goes to the bank slot of the state left and comes from that of the state entered.
    // With S and M unchanged that is the same slot: A7 stays, and the slot holds it, as the
    // interpreter's write leaves it.
    uint32_t new_s = (value >> 13) & 1, new_m = (value >> 12) & 1;
    s.stack_pointers[bank_slot(s.flag_s, s.flag_m)] = s.regs[15];
    s.regs[15] = s.stack_pointers[bank_slot(new_s, new_m)];
    s.flag_s = new_s;
    s.flag_m = new_m;
}

void ams_xlate_zero_divide() { instruction_exception(kVectorZeroDivide, ams_cpu.state.pc); }

void ams_xlate_privilege_trap() { instruction_exception(kVectorPrivilege, ams_cpu.state.previous_pc); }

void ams_xlate_interrupt(uint32_t level) {
    uint32_t answer = ams_int_ack(level);
    uint32_t vector;
    if (answer == cpu68k::kAutovector)
        vector = kVectorAutovectors + level;
    else if (answer == cpu68k::kSpurious)
        vector = kVectorSpurious;
    else if (answer <= 255)
        vector = answer;
    else
        return;
    M68kState& s = ams_cpu.state;
    uint32_t sr = ams_xlate_status_register();
    enter_supervisor(s);
    s.int_mask = level;
    uint32_t new_pc = chunk::rd32(s.vector_base + 4 * vector);
    if (new_pc == 0) new_pc = chunk::rd32(s.vector_base + 4 * kVectorUninitialised);
    push_frame(s, s.pc, sr);
    s.pc = new_pc;
    ams_cpu.cycles_remaining -= cpu68k::exception_cycles[vector];
}

void ams_xlate_check_interrupts(uint32_t level) {
    M68kState& s = ams_cpu.state;
    s.stopped &= ~cpu68k::kStopBit;
    if (s.stopped != 0) return;  // halted
    ams_xlate_interrupt(level);
}

void ams_xlate_divu(uint32_t divisor) {
    M68kState& s = ams_cpu.state;
    if (divisor == 0) {
        ams_xlate_zero_divide();
        return;
    }
    uint32_t& r = s.regs[(s.ir >> 9) & 7];
    uint32_t quotient = r / divisor;
    if (quotient > 0xFFFF) {
        s.flag_v = 0x80;
        return;
    }
    r = ((r % divisor) << 16) | quotient;
    cpu68k::set_logic_flags<2>(s, quotient);
}

void ams_xlate_status_write() {
    M68kState& s = ams_cpu.state;
    if (!s.flag_s) {
        ams_xlate_privilege_trap();
        return;
    }
    uint32_t op = s.ir & 0xFFFF, value;
    if (op == kRte) {
        value = chunk::rd16(s.regs[15]);
        s.regs[15] += 2;
        s.pc = chunk::rd32(s.regs[15]);
        s.regs[15] += 4;
    } else {
        uint32_t immediate = chunk::rd16(s.pc);
        s.pc += 2;
        uint32_t sr = ams_xlate_status_register();
        value = op == kAndiSr ? sr & immediate : op == kOriSr ? sr | immediate : sr ^ immediate;
    }
    ams_xlate_set_status_register(value);
    if (s.nmi_pending) {
        s.nmi_pending = 0;
        s.stopped &= ~cpu68k::kStopBit;
        if (!(s.stopped & cpu68k::kHaltBit)) ams_xlate_interrupt(7);
    } else if (s.int_level > s.int_mask) {
        ams_xlate_check_interrupts(s.int_level);
    }
}

}  // namespace brisel::amsterdam
