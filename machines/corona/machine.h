// The emulated Saitek Corona: a 65C02 at 5,000,000 cycles per second with 8 KB of RAM, the
// I/O area at 0x2000-0x7FFF and a 32 KB ROM window over two banks of the 64 KB image,
// interrupted by a maskable IRQ 183 times per machine second. One machine per process.
#pragma once

#include <cstdint>

#include "cpu65/core.h"
#include "cpu65/machine_block.h"
#include "cpu65/maskable_irq_run_loop.h"
#include "machines/corona/bus.h"

namespace brisel::corona {

inline constexpr uint64_t kClockHz = 5000000;  // machine cycles per second
inline constexpr double kTicksPerSecond = 183.0;
inline constexpr uint16_t kHookPc = 0x8A45;  // one node per execution here, bank 0 only
inline constexpr uint32_t kBankSize = 32768;
inline constexpr uint32_t kImageSize = 2 * kBankSize;
inline constexpr uint16_t kRomBase = 0x8000;
inline constexpr uint32_t kRamSize = 0x2000;
inline constexpr uint32_t kBankOffsetOne = 65536;  // table-copy index of bank 1's first entry

// Due cycle of IRQ tick n: n x 5,000,000 / 183 in double precision, truncated.
inline uint64_t cor_tick_due(uint64_t n) {
    return cpu65::tick_on_grid(n, static_cast<double>(kClockHz), kTicksPerSecond);
}

struct CorMachine {
    // The memory, the slots and both banks' table copies that translated code works on.
    cpu65::MachineBlockTwoBanks block;
    cpu65::HandlerRunGlobals run;  // table-copied flag, target, deadline

    CorIo io;
    cpu65::Cpu65Core<CorBus> core;
    const uint8_t* rom;  // the 64 KB image of this power-on, bank 0 first (null: none)
    uint8_t bank;        // the bank in the window, 0-3 (0xFF during a restore)
    // The table copies hold handlers (a translation); false: every entry is the
    // untranslated-PC stub, and the run loop interprets without looking them up.
    bool tables_translated;

    // Run loop timekeeping and counters.
    uint64_t tick_count;           // number of the next tick
    uint64_t next_tick;            // its due cycle
    uint64_t node_counter;         // executions at the hook PC in bank 0; never reset
    uint64_t passage_counter;      // instructions the run loop interpreted; never reset
    uint64_t instruction_counter;  // moves in step with the passage counter
    uint64_t bank_switches;        // bank changes since process start
};

// The unit's machine, with its bus bound to its own memory and I/O state.
CorMachine& cor_machine();

// Steps 2 to 5 of a power-on: memory and slots cleared (the table copies stay), bank 0 of
// the image copied into the window directly, the I/O block cleared with key row 8 at 1,
// registers cleared, reset taken, cycle counter 8, tick 1 due at 27,322. The sensors are
// empty; the counters run on.
void cor_hardware_reset(const uint8_t* rom_image);

// Machine seconds since power-on.
inline double cor_machine_seconds() { return static_cast<double>(cor_machine().core.cpu.cycles) / kClockHz; }

}  // namespace brisel::corona
