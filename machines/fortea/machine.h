// The emulated Forte A: processor, memory, I/O latches and the run-time's counters. One
// machine per process, as the unit is; every field is zero at program start.
#pragma once

#include <cstdint>

#include "cpu65/core.h"
#include "machines/fortea/bus.h"
#include "tools/chunk65/chunk_runtime.h"

namespace brisel::fortea {

inline constexpr uint64_t kClockHz = 5'000'000;  // 5,000 cycles = 1 ms of machine time
inline constexpr uint16_t kHookPc = 0x7D08;      // one node per pass here
inline constexpr uint16_t kRamSize = 0x1000;
// 256 Hz: tick n due at ceil(n x 19,531.25), its line held for 55 cycles.
inline constexpr chunk65::TickRule kTick{78125, 4, 55};

constexpr uint64_t cycles_of_ms(uint64_t ms) { return kClockHz / 1000 * ms; }

struct FaMachine {
    cpu65::Cpu65Core<FaBus> core;  // core.cpu: A, X, Y, S, P, PC, cycles, extra cycles
    uint64_t nodes;                // passes through the hook PC
    uint64_t interp_instructions;  // instructions the interpreter loops ran; never reset
    uint64_t interp_passages;      // entries into an interpreter loop; never reset
    uint64_t irq_tick;             // number of the next periodic tick
    alignas(64) uint8_t mem[0x10000];
    FaIo io;
};

// The unit's machine, with its bus bound to its own memory and I/O state.
FaMachine& fa_machine();

// Enters the IRQ handler: 7 cycles, PC and P (B clear, bit 5 set) pushed into the stack
// page directly, I set, D cleared, PC from the ROM's vector. The caller has decided that
// the tick is due and I is clear; irq_tick is left alone.
void fa_irq();

// Power-on state of the hardware: memory cleared and the image's 0x2000-0xFFFF copied in,
// latches, LEDs, keys and sensors cleared, registers cleared, reset taken, cycles 8, tick 0.
// The counters run on. Selects the built-in translation when `translated` (the image is the
// one it was made from), else the empty one.
void fa_hardware_reset(const uint8_t* image, bool translated = false);

// The translation power-on selects for any other image (the tests' translated stand-in);
// null, the default, is the empty translation.
void fa_set_other_image_translation(const chunk65::ChunkTranslation* translation);

// The bus as translated code calls it (the I/O range only).
int fa_bus_read(uint16_t address);
void fa_bus_write(uint16_t address, uint8_t value);

// The state the translated chunks work on: pointers into the unit's machine, fixed before
// any code runs.
extern const chunk65::ChunkMachine fa_chunk_machine;

}  // namespace brisel::fortea
