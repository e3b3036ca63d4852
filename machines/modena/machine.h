// The emulated Mephisto Modena: a 65C02 at 4,194,304 cycles per second with 8 KB of RAM,
// the device area at 0x2000-0x7FFF and the 32 KB ROM at 0x8000, interrupted by a periodic
// NMI every 8,192 cycles (512 per second). One machine per process.
#pragma once

#include <cstdint>

#include "cpu65/core.h"
#include "cpu65/machine_block.h"
#include "machines/common/periodic_nmi_run_loop.h"
#include "machines/modena/bus.h"

namespace brisel::modena {

inline constexpr uint64_t kClockHz = 4194304;  // machine cycles per second
inline constexpr uint64_t kNmiPeriod = 8192;
inline constexpr uint16_t kHookPc = 0x91EB;  // one node per execution of the instruction here
inline constexpr uint32_t kRomSize = 32768;
inline constexpr uint32_t kRamSize = 0x2000;

struct ModBinding {
    static uint8_t* memory();
    static ModIoState& io();
};
using ModBus = ModBoardBus<ModBinding>;

struct ModMachine {
    cpu65::MachineBlock block;     // memory, run-time slots and table copy
    cpu65::HandlerRunGlobals run;  // table-copied flag, target, deadline
    ModIoState io;
    cpu65::Cpu65Core<ModBus> core;
    machines::PeriodicNmiState nmi;  // next NMI, node counter, interpreter counters
};

ModMachine& mod_machine();

inline uint8_t* ModBinding::memory() { return mod_machine().block.memory; }
inline ModIoState& ModBinding::io() { return mod_machine().io; }

// The power-on state of the hardware: memory cleared, the image at 0x8000-0xFFFF (left zero
// when null), the bus state cleared, registers cleared, reset taken through the bus, cycle
// counter 8 and the first NMI due at 8,192. The run loop's counters run on.
void mod_hardware_reset(const uint8_t* rom_image);

// Machine seconds since power-on.
inline double mod_machine_seconds() { return static_cast<double>(mod_machine().core.cpu.cycles) / kClockHz; }

}  // namespace brisel::modena
