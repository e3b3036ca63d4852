// The emulated Mephisto MM IV: a 65C02 at 4,915,200 cycles per second with 8 KB of RAM, the
// board's I/O block at 0x2000-0x3FFF, an unmapped area reading 0xFF and the 32 KB ROM at
// 0x8000, interrupted by a periodic NMI every 8,192 cycles. One machine per process.
#pragma once

#include <cstdint>

#include "cpu65/core.h"
#include "cpu65/machine_block.h"
#include "machines/common/mm4_family_bus.h"
#include "machines/common/periodic_nmi_run_loop.h"

namespace brisel::mm4 {

inline constexpr uint64_t kClockHz = 4915200;  // machine cycles per second
inline constexpr uint64_t kNmiPeriod = 8192;   // 600 NMIs per second
inline constexpr uint16_t kHookPc = 0xB6A8;    // one node per execution of the instruction here
inline constexpr uint32_t kRomSize = 32768;
inline constexpr uint16_t kRomBase = 0x8000;

// Machine seconds as cycles, for the waits of the front end.
constexpr uint64_t cycles_of_ms(uint64_t ms) { return kClockHz / 1000 * ms; }

struct Mm4Binding {
    static uint8_t* memory();
    static machines::Mm4IoState& io();
};
using Mm4Bus = machines::Mm4BoardBus<Mm4Binding>;

struct Mm4Machine {
    cpu65::MachineBlock block;     // memory, run-time slots and table copy
    cpu65::HandlerRunGlobals run;  // table-copied flag, target, deadline
    machines::Mm4IoState io;
    cpu65::Cpu65Core<Mm4Bus> core;
    machines::PeriodicNmiState nmi;  // next NMI, node counter, interpreter counters
};

Mm4Machine& mm4_machine();

inline uint8_t* Mm4Binding::memory() { return mm4_machine().block.memory; }
inline machines::Mm4IoState& Mm4Binding::io() { return mm4_machine().io; }

// The power-on state of the hardware, steps 2 and 4 to 6 of a power-on: memory cleared, the
// image at 0x8000-0xFFFF (left zero when null), 0x4000-0x7FFF filled with 0xFF, devices at
// their power-on values, registers cleared, reset taken, cycle counter 8 and the first NMI
// due at 8,192. The counters run on; the handler table is chosen after the identity check.
void mm4_hardware_reset(const uint8_t* rom_image);

// Machine seconds since power-on.
inline double mm4_machine_seconds() { return static_cast<double>(mm4_machine().core.cpu.cycles) / kClockHz; }

}  // namespace brisel::mm4
