// What the generated chunks of the translated firmware use: the processor state held in
// locals for the length of a call, the memory paths inline (RAM and ROM straight from the
// buffer, everything else through the translated-code access set), and the core-state route
// by which an instruction is performed on the core's own state (core_state.h).
//
// The flag arithmetic is the core's (cpu68k/operands.h), so translated and interpreted
// instructions set the flags by one definition.
#pragma once

#include <cstdint>

#include "cpu68k/core.h"
#include "cpu68k/operands.h"
#include "machines/amsterdam/bus.h"
#include "machines/amsterdam/core_state.h"
#include "machines/amsterdam/run_time.h"

namespace brisel::amsterdam::chunk {

using cpu68k::M68kState;

struct Locals {
    M68kState s;
    int32_t cr;
};

// In and out: what translated instructions use and change (registers, PC, the five flags
// and the cycles left); the rest of the core's state is the route's, which works on the core.
inline void load(Locals& l) {
    const M68kState& c = ams_cpu.state;
    for (int i = 0; i < 16; ++i) l.s.regs[i] = c.regs[i];
    l.s.pc = c.pc;
    l.s.flag_x = c.flag_x;
    l.s.flag_n = c.flag_n;
    l.s.flag_z = c.flag_z;
    l.s.flag_v = c.flag_v;
    l.s.flag_c = c.flag_c;
    l.cr = ams_cpu.cycles_remaining;
}
inline void store(const Locals& l) {
    M68kState& c = ams_cpu.state;
    for (int i = 0; i < 16; ++i) c.regs[i] = l.s.regs[i];
    c.pc = l.s.pc;
    c.flag_x = l.s.flag_x;
    c.flag_n = l.s.flag_n;
    c.flag_z = l.s.flag_z;
    c.flag_v = l.s.flag_v;
    c.flag_c = l.s.flag_c;
    ams_cpu.cycles_remaining = l.cr;
}

// Entry-table index: (pc - base) / 2 with odd differences and PCs below base out of range.
inline uint32_t entry_index(uint32_t pc, uint32_t base) {
    uint32_t d = pc - base;
    return (d >> 1) | (d << 31);
}

inline uint32_t rd8(uint32_t a) {
    uint32_t o = (a + 0x4000) & kAddressMask;
    if (o < kBufferSize) [[likely]]
        return ams_memory[o];
    return ams_xlate_read8(a & kAddressMask);
}
inline uint32_t rd16(uint32_t a) {
    uint32_t o = (a + 0x4000) & kAddressMask;
    if (o <= kBufferSize - 2) [[likely]]
        return ams_load16(o);
    return ams_xlate_read16(a & kAddressMask);
}
inline uint32_t rd32(uint32_t a) {
    uint32_t o = (a + 0x4000) & kAddressMask;
    if (o <= kBufferSize - 4) [[likely]]
        return ams_load32(o);
    return ams_xlate_read32(a & kAddressMask);
}
inline void wr8(uint32_t a, uint32_t v) {
    uint32_t o = (a + 0x4000) & kAddressMask;
    if (o < kRamSize) [[likely]] {
        ams_memory[o] = static_cast<uint8_t>(v);
        return;
    }
    ams_xlate_write8(a & kAddressMask, static_cast<uint8_t>(v));
}
inline void wr16(uint32_t a, uint32_t v) {
    uint32_t o = (a + 0x4000) & kAddressMask;
    if (o <= kRamSize - 2) [[likely]] {
        ams_store16(o, v);
        return;
    }
    ams_xlate_write16(a & kAddressMask, static_cast<uint16_t>(v));
}
inline void wr32(uint32_t a, uint32_t v) {
    uint32_t o = (a + 0x4000) & kAddressMask;
    if (o <= kRamSize - 4) [[likely]] {
        ams_store32(o, v);
        return;
    }
    ams_xlate_write32(a & kAddressMask, v);
}

// The low Sz bytes of a data register, the rest kept.
template <int Sz>
inline void wd(M68kState& s, uint32_t r, uint32_t v) {
    if constexpr (Sz == 4)
        s.regs[r] = v;
    else
        s.regs[r] = (s.regs[r] & ~cpu68k::size_mask<Sz>) | (v & cpu68k::size_mask<Sz>);
}

inline uint32_t sx8(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}
inline uint32_t sx16(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
}

// The last instruction a call performed, for the core's previous PC and instruction register
// at the way out; none yet when the call ends before its first instruction.
inline constexpr uint32_t kNoInstruction = 0xFFFFFFFFu;

// The way out after plain translated instructions: the locals, and the previous PC and
// instruction register of the last instruction performed, as the interpreter leaves them.
inline void write_back(const Locals& l, uint32_t last_pc) {
    store(l);
    if (last_pc != kNoInstruction) {
        ams_cpu.state.previous_pc = last_pc;
        ams_cpu.state.ir = ams_load16(kRomOffset + last_pc);
    }
}

// The core-state route begins: the locals into the core (cycles_remaining as before the
// instruction), the core's previous PC, instruction register and PC those of the
// instruction at pc, of which the chunk has taken `taken` bytes.
inline void enter_route(const Locals& l, uint32_t pc, uint32_t op, uint32_t taken) {
    store(l);
    M68kState& c = ams_cpu.state;
    c.previous_pc = pc;
    c.ir = op;
    c.pc = pc + taken;
}

// An instruction after which the chunk goes on, performed by the core's routine for its
// opcode (MOVEM and MULU add their registers and multiplier bits there), with its table
// cost; the locals back.
[[gnu::noinline]] inline void route(Locals& l, uint32_t pc, uint32_t op) {
    enter_route(l, pc, op, 2);
    cpu68k::instruction_table[op](ams_cpu);
    ams_cpu.cycles_remaining -= cpu68k::instruction_cycles[op];
    load(l);
}

// The instructions after which the chunk returns to the dispatcher, with the core's state
// current. DIVU.W with a source in mode M: its exact time first, then the division.
template <int M>
[[gnu::noinline]] void route_divu(const Locals& l, uint32_t pc, uint32_t op) {
    enter_route(l, pc, op, 2);
    ams_div_timing(pc, op);
    ams_run.in_instruction = 1;
    ams_xlate_divu(cpu68k::read_ea<2, M>(ams_cpu, op & 7));
    ams_run.in_instruction = 0;
    ams_cpu.cycles_remaining -= cpu68k::instruction_cycles[op];
}

// PEA of an address the chunk has formed from the `length` bytes of the instruction.
[[gnu::noinline]] inline void route_pea(const Locals& l, uint32_t pc, uint32_t op, uint32_t length,
                                        uint32_t address) {
    enter_route(l, pc, op, length);
    ams_run.in_instruction = 1;
    M68kState& c = ams_cpu.state;
    c.regs[15] -= 4;
    wr32(c.regs[15], address);
    ams_run.in_instruction = 0;
    ams_cpu.cycles_remaining -= cpu68k::instruction_cycles[op];
}

// RTE and ANDI, ORI, EORI #imm,SR: an interrupt the write lets in is taken with the
// instruction's own cost still to come, as the acknowledge counts it.
[[gnu::noinline]] inline void route_status_write(const Locals& l, uint32_t pc, uint32_t op) {
    enter_route(l, pc, op, 2);
    ams_run.in_instruction = 1;
    ams_xlate_status_write();
    ams_run.in_instruction = 0;
    ams_cpu.cycles_remaining -= cpu68k::instruction_cycles[op];
}

}  // namespace brisel::amsterdam::chunk
