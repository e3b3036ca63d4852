// The emulated Victoria: its MachineBlock (memory, run-time slots, table copy), I/O state,
// processor and the run loop's timekeeping. One machine per process, as the unit is.
#pragma once

#include <cstdint>

#include "cpu65/core.h"
#include "cpu65/machine_block.h"
#include "machines/victoria/bus.h"

namespace brisel::victoria {

inline constexpr uint64_t kClockHz = 6144000;  // machine cycles per second
inline constexpr uint64_t kTickShift = 13;     // IRQ tick n falls at cycle n << 13
inline constexpr uint16_t kHookPc = 0xA91D;    // one node per pass here
inline constexpr uint16_t kRamSize = 0x1000;

// Machine seconds as cycles, for the waits of the front end.
constexpr uint64_t cycles_of_ms(uint64_t ms) { return kClockHz / 1000 * ms; }

struct VicMachine {
    // The memory, the slots and the table copy that translated code works on.
    cpu65::MachineBlock block;
    cpu65::HandlerRunGlobals run;  // table-copied flag, target, deadline

    VicIo io;
    cpu65::Cpu65Core<VicBus> core;

    // Run loop timekeeping and counters.
    uint64_t tick_count;           // number of the next tick
    uint64_t next_tick;            // cycle at which it falls
    uint64_t node_counter;         // passes through the hook PC
    uint64_t passage_counter;      // instructions the run loop interpreted; never reset
    uint64_t instruction_counter;  // moves in step with the passage counter
};

// The unit's machine, with its bus bound to its own memory, IRQ slot and I/O state.
VicMachine& vic_machine();

// Power-on state of the hardware: memory and slots cleared, the ROM image copied to
// 0x8000-0xFFFF, LEDs, latch, keys and processor cleared, reset taken, cycles 8, first
// tick at 8,192. The sensors are left to the caller.
void vic_hardware_reset(const uint8_t* rom_image);

}  // namespace brisel::victoria
