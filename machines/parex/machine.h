// The emulated Par Excellence: processor, memory, I/O, the run-time's counters and the LED
// scan's callback. One machine per process, as the unit is; zero at program start but for
// the square key (none held).
#pragma once

#include <cstdint>

#include "cpu65/core.h"
#include "machines/parex/bus.h"
#include "tools/translate65/onefn_frame.h"

namespace brisel::parex {

inline constexpr uint64_t kClockHz = 5'000'000;  // 5,000 cycles = 1 ms of machine time
inline constexpr uint16_t kHookPc = 0xC8A0;      // one node per pass here
inline constexpr uint16_t kRamSize = 0x2000;
// 600 Hz: window n = [(n x 100,000 + 11) / 12, (n x 100,000 + 926) / 12).
inline constexpr onefn::WindowRule kWindows{100000, 12, 11, 926};

struct ParexMachine {
    cpu65::Cpu65Core<ParexBus> core;  // core.cpu: A, X, Y, S, P, PC, cycles, extra cycles
    uint64_t nodes;                   // passes through kHookPc
    uint64_t interp_instructions;     // instructions the fallback loop ran; never reset
    uint64_t interp_passages;         // entries into the fallback loop; never reset
    uint64_t irq_window;              // the window awaited or open
    alignas(64) uint8_t mem[0x10000];
    ParexIo io;
    int (*scan_callback)();  // after each 125,000-cycle step of a scan; nonzero ends it
    int32_t scan_aborted;
};

extern ParexMachine parex_machine_state;
inline ParexMachine& parex_machine() { return parex_machine_state; }

// The maskable interrupt of the fallback loop: 7 cycles, PC and P (B clear, bit 5 set)
// pushed into the stack page directly, I set, D cleared, PC from the vector in memory.
void parex_irq();

// The bus (parex_bus_read has no side effect; a latch write is stamped with cpu.cycles).
int parex_bus_read(uint16_t address);
void parex_bus_write(uint16_t address, uint8_t value);
// The same map for translated code's run-time addresses.
uint8_t parex_xlate_read(uint16_t address);
void parex_xlate_write(uint16_t address, uint8_t value);

// Power-on state of the hardware around an image already in mem 0x8000-0xFFFF (RAM and the
// unused range cleared): LEDs, keys and latch cleared, registers and cycles 0, the reset
// taken, window 1. The counters run on.
void parex_hardware_reset();

}  // namespace brisel::parex
