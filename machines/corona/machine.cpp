#include "machines/corona/machine.h"

#include <cstring>

#include "machines/corona/run_loop.h"
#include "machines/corona/translation_glue.h"

namespace brisel::corona {
namespace {

CorMachine g_machine{};  // 1 MB of table copies: static storage

}  // namespace

// Bound to the machine's storage itself, so that it is set before any code runs.
uint64_t& cor_node_counter = g_machine.node_counter;

// Translated code reaches the I/O area only through these.
int cor_bus_read(uint16_t address) { return cor_machine().core.bus.read(address); }

void cor_bus_write(uint16_t address, uint8_t value) { cor_machine().core.bus.write(address, value); }

CorMachine& cor_machine() {
    CorMachine& m = g_machine;
    if (m.core.bus.memory == nullptr) m.core.bus = CorBus{m.block.memory, &m.io};
    return m;
}

void cor_hardware_reset(const uint8_t* rom_image) {
    CorMachine& m = cor_machine();
    std::memset(m.block.memory, 0, sizeof m.block.memory);
    m.block.v_slot = m.block.flag_slot = m.block.exit_pc = m.block.bank_offset = 0;
    m.block.irq_pending = m.block.exit_request = 0;
    m.rom = rom_image;
    m.bank = 0;
    if (rom_image != nullptr) std::memcpy(m.block.memory + kRomBase, rom_image, kBankSize);
    cor_select_table(rom_image);
    m.io = CorIo{};
    m.io.key_rows[8] = 1;
    m.core.cpu = cpu65::Cpu65Block{};
    m.core.cpu65_reset();
    m.core.cpu.cycles = 8;
    m.tick_count = 1;
    m.next_tick = cor_tick_due(1);
}

}  // namespace brisel::corona
