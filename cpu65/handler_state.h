// Packing the handler state into the Cpu65Block and unpacking it again. Only the stubs
// and run until do this; handlers pass the state on unchanged in form.
#pragma once

#include <cstdint>

#include "cpu65/cpu65_block.h"
#include "cpu65/machine_block.h"

namespace cpu65 {

struct UnpackedStatus {
    uint64_t nz;
    uint64_t carry;
    uint64_t v_slot;
    uint64_t flag_slot;
};

// P = C | Z << 1 | (flag slot & 0x3C) | V << 6 | N << 7; bits 4 and 5 come from the flag slot.
constexpr uint8_t pack_status(uint64_t nz, uint64_t carry, uint64_t v_slot, uint64_t flag_slot) {
    const unsigned c = (carry >> 8) & 1;
    const unsigned z = (nz & 0xFF) == 0 ? 1 : 0;
    const unsigned v = (v_slot >> 7) & 1;
    const unsigned n = (nz & 0x180) != 0 ? 1 : 0;
    return static_cast<uint8_t>(c | (z << 1) | (flag_slot & 0x3C) | (v << 6) | (n << 7));
}

constexpr UnpackedStatus unpack_status(uint8_t p) {
    const uint64_t q = p | 0x30u;
    const uint64_t z = (p >> 1) & 1;
    return UnpackedStatus{((q << 1) & 0x100) | (1 - z), q << 8, (q << 1) & 0x80,
                          static_cast<uint64_t>((p & 0x3C) | 0x30)};
}

// Handler state -> Cpu65Block, with PC from the exit-PC slot and cycles = deadline - budget.
template <class Block>
void pack_handler_state(const HandlerStateT<Block>& s, uint64_t deadline, Cpu65Block& cpu) {
    const Block& b = *s.block;
    cpu.A = static_cast<uint8_t>(s.a);
    cpu.X = static_cast<uint8_t>(s.x);
    cpu.Y = static_cast<uint8_t>(s.y);
    cpu.S = static_cast<uint8_t>(s.s);
    cpu.P = pack_status(s.nz, s.carry, b.v_slot, b.flag_slot);
    cpu.PC = static_cast<uint16_t>(b.exit_pc);
    cpu.cycles = deadline - static_cast<uint64_t>(s.budget);
}

// Cpu65Block -> handler state and the block's V and flag slots; budget = deadline - cycles.
template <class Block>
void unpack_handler_state(const Cpu65Block& cpu, uint64_t deadline, HandlerStateT<Block>& s) {
    Block& b = *s.block;
    const UnpackedStatus u = unpack_status(cpu.P);
    s.a = cpu.A;
    s.x = cpu.X;
    s.y = cpu.Y;
    s.s = cpu.S;
    s.nz = u.nz;
    s.carry = u.carry;
    b.v_slot = u.v_slot;
    b.flag_slot = u.flag_slot;
    s.budget = static_cast<int64_t>(deadline - cpu.cycles);
}

}  // namespace cpu65
