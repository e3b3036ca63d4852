// What the generated chunks of the translated firmware use: the processor state held in
// locals for the length of a call, the memory paths inline (RAM and ROM straight from the
// buffer, everything else through the translated-code access set), and the core-state route
// by which an instruction is performed by the core's own routine on the core's state.
//
// The flag arithmetic is the core's (cpu68k/operands.h), so translated and interpreted
// instructions set the flags by one definition.
#pragma once

#include <cstdint>

#include "cpu68k/core.h"
#include "cpu68k/operands.h"
#include "machines/amsterdam/bus.h"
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

// The core-state route: the locals into the core, the instruction at pc performed by the
// core's routine with its table cost, the locals back.
[[gnu::noinline]] inline void route(Locals& l, uint32_t pc, uint32_t op) {
    store(l);
    M68kState& c = ams_cpu.state;
    c.previous_pc = pc;
    c.ir = op;
    c.pc = pc + 2;
    cpu68k::instruction_table[op](ams_cpu);
    ams_cpu.cycles_remaining -= cpu68k::instruction_cycles[op];
    load(l);
}

// The route for an instruction after which the chunk returns to the dispatcher: divisions
// (their exact time first), RTE and the status-register writes, whose interrupt check runs
// with the instruction's own cost still to come.
[[gnu::noinline]] inline void route_and_return(Locals& l, uint32_t pc, uint32_t op) {
    store(l);
    M68kState& c = ams_cpu.state;
    c.previous_pc = pc;
    c.ir = op;
    c.pc = pc + 2;
    if ((op & 0xF0C0) == 0x80C0) ams_div_timing(pc, op);
    ams_run.in_instruction = 1;
    cpu68k::instruction_table[op](ams_cpu);
    ams_run.in_instruction = 0;
    ams_cpu.cycles_remaining -= cpu68k::instruction_cycles[op];
}

}  // namespace brisel::amsterdam::chunk
