/*
 * Keeps the single emulated machine and gives the other files its power-on reset, its interrupt
 * entry and the bus calls of translated code. The accessor binds the bus to the machine's own
 * memory and latches at its first call, so code reaches the bus through it.
 */
#include "machines/fortea/machine.h"

#include <cstring>

#include "machines/fortea/run_until.h"

namespace brisel::fortea {
namespace {

FaMachine g_machine{};
const chunk65::ChunkTranslation* g_other_translation = nullptr;

}  // namespace

FaMachine& fa_machine() {
    FaMachine& m = g_machine;
    if (m.core.bus.memory == nullptr) m.core.bus = FaBus{m.mem, &m.io};
    return m;
}

void fa_irq() {
    FaMachine& m = fa_machine();
    cpu65::Cpu65Block& cpu = m.core.cpu;
    cpu.cycles += 7;
    const uint8_t s = cpu.S;
    // The stack pointer wraps inside page 1: with S = 0x01 the three bytes go to 0x0101, 0x0100
    // and 0x01FF, and S ends at 0xFE.
    m.mem[0x100 | s] = static_cast<uint8_t>(cpu.PC >> 8);
    m.mem[0x100 | static_cast<uint8_t>(s - 1)] = static_cast<uint8_t>(cpu.PC);
    m.mem[0x100 | static_cast<uint8_t>(s - 2)] = static_cast<uint8_t>((cpu.P & 0xCF) | 0x20);
    cpu.S = static_cast<uint8_t>(s - 3);
    cpu.P = static_cast<uint8_t>((cpu.P & 0xF3) | cpu65::kFlagI);
    cpu.PC = static_cast<uint16_t>(m.mem[cpu65::kIrqVector] | (m.mem[cpu65::kIrqVector + 1] << 8));
}

void fa_set_other_image_translation(const chunk65::ChunkTranslation* translation) {
    g_other_translation = translation;
}

void fa_hardware_reset(const uint8_t* image, bool translated) {
    FaMachine& m = fa_machine();
    std::memset(m.mem, 0, sizeof m.mem);
    // The image is indexed by machine address, so it spans the full 64 KB although its low part is
    // not read. Without an image the ROM range stays zero.
    if (image != nullptr) std::memcpy(m.mem + kRomFirst, image + kRomFirst, sizeof m.mem - kRomFirst);
    m.io = FaIo{};
    m.core.cpu = cpu65::Cpu65Block{};
    m.core.cpu65_reset();
    // Set after the reset, so that the count starts at 8 whatever the reset left in it.
    m.core.cpu.cycles = 8;
    m.irq_tick = 0;
    fa_select_translation(translated ? fa_builtin_translation() : g_other_translation);
}

// Translated code reaches the I/O range only through these.
int fa_bus_read(uint16_t address) { return fa_machine().core.bus.read(address); }

void fa_bus_write(uint16_t address, uint8_t value) { fa_machine().core.bus.write(address, value); }

extern const chunk65::ChunkMachine fa_chunk_machine;
const chunk65::ChunkMachine fa_chunk_machine{&g_machine.core.cpu, g_machine.mem, &g_machine.irq_tick,
                                             &g_machine.nodes};

}  // namespace brisel::fortea
