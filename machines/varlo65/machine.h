// The emulated Varlo65 C: a 65C02 at 4,915,200 cycles per second on the MM IV board, with
// the HG440 opening-book module at 0x4000 and the 32 KB firmware at 0x8000, interrupted by
// an NMI every 8,192 cycles. One machine per process: the memory array, the board I/O
// state, the processor and the run function's counters.
#pragma once

#include <cstdint>

#include "cpu65/core.h"
#include "machines/varlo65/bus.h"

namespace brisel::varlo65 {

inline constexpr uint64_t kClockHz = 4915200;   // machine cycles per second
inline constexpr uint64_t kNmiPeriod = 0x2000;  // 600 NMIs per machine second
inline constexpr uint16_t kNmiEntry = 0x80D5;   // the NMI vector of the built-in image
inline constexpr uint32_t kRomSize = 32768;
inline constexpr uint16_t kRomBase = 0x8000;
inline constexpr uint32_t kModuleSize = 16384;
inline constexpr uint16_t kModuleBase = 0x4000;

struct VarloMachine {
    alignas(64) uint8_t memory[65536];
    machines::Mm4IoState io;
    cpu65::Cpu65Core<VarloBus> core;
    uint64_t next_nmi;             // cycle at which the next NMI is due, on the 8,192 grid
    uint64_t interp_passages;      // entries into the fallback loop
    uint64_t interp_instructions;  // instructions the fallback loop interpreted
};

// The one machine; zero at program start but for the column select (no column chosen).
inline VarloMachine g_varlo = [] {
    VarloMachine m{};
    m.io.column_select = 0xFF;
    return m;
}();

uint8_t* VarloBinding::memory() { return g_varlo.memory; }
machines::Mm4IoState& VarloBinding::io() { return g_varlo.io; }

inline cpu65::Cpu65Block& varlo_cpu() { return g_varlo.core.cpu; }

// Machine seconds since power-on.
inline double varlo_machine_seconds() { return static_cast<double>(g_varlo.core.cpu.cycles) / kClockHz; }

// The processor at power-on: registers and cycle counter cleared, the reset taken (S 0xFD,
// P 0x34, PC from the reset vector through the bus), then cycles 8 and the first NMI at
// 8,192. The run function's counters carry over.
inline void varlo_processor_reset() {
    g_varlo.core.cpu = cpu65::Cpu65Block{};
    g_varlo.core.cpu65_reset();
    g_varlo.core.cpu.cycles = 8;
    g_varlo.next_nmi = kNmiPeriod;
}

}  // namespace brisel::varlo65
