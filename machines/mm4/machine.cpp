/*
 * Holds the process's one machine in static storage and puts it into its power-on state.
 * Translated code reaches it through the bus functions and the node counter reference.
 */
#include "machines/mm4/machine.h"

#include <cstring>

#include "machines/mm4/translation_glue.h"

namespace brisel::mm4 {
namespace {

Mm4Machine g_machine{};  // 512 KB of table copy: static storage

}  // namespace

uint64_t& mm4_node_counter = g_machine.nmi.node_counter;

// Translated code reaches the I/O block only through these.
int mm4_bus_read(uint16_t address) { return Mm4Bus::read(address); }

void mm4_bus_write(uint16_t address, uint8_t value) { Mm4Bus::write(address, value); }

Mm4Machine& mm4_machine() { return g_machine; }

void mm4_hardware_reset(const uint8_t* rom_image) {
    Mm4Machine& m = g_machine;
    std::memset(m.block.memory, 0, sizeof m.block.memory);
    m.block.v_slot = m.block.flag_slot = m.block.exit_pc = m.block.bank_offset = 0;
    m.block.irq_pending = m.block.exit_request = 0;
    if (rom_image != nullptr) std::memcpy(m.block.memory + kRomBase, rom_image, kRomSize);
    std::memset(m.block.memory + 0x4000, 0xFF, 0x4000);
    machines::mm4_io_power_on(m.io);
    m.core.cpu = cpu65::Cpu65Block{};
    // Must follow the ROM copy: a 65C02 reset fetches its start address from 0xFFFC-0xFFFD, which
    // lie inside the image.
    m.core.cpu65_reset();
    m.core.cpu.cycles = 8;
    m.nmi.next_nmi = kNmiPeriod;
}

}  // namespace brisel::mm4
