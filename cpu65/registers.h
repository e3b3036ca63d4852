// The 65C02's registers and cycle count as one value, for the instantanes (saved machine
// states) of the machine units: one call saves them, one call puts them back.
#pragma once

#include <cstdint>

#include "cpu65/cpu65_block.h"

namespace cpu65 {

struct Cpu65Registers {
    uint8_t a, x, y, s, p;
    uint16_t pc;
    uint64_t cycles;
};

inline Cpu65Registers cpu65_save_registers(const Cpu65Block& cpu) {
    return Cpu65Registers{cpu.A, cpu.X, cpu.Y, cpu.S, cpu.P, cpu.PC, cpu.cycles};
}

// Restores the registers and the cycle count (an instantane is taken between instructions,
// where the extra cycles of the last one no longer count).
inline void cpu65_restore_registers(Cpu65Block* cpu, const Cpu65Registers& r) {
    cpu->A = r.a;
    cpu->X = r.x;
    cpu->Y = r.y;
    cpu->S = r.s;
    cpu->P = r.p;
    cpu->PC = r.pc;
    cpu->cycles = r.cycles;
}

}  // namespace cpu65
