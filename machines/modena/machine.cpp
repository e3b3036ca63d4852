/*
 * Owns the process's single machine and returns it to its power-on state; translated code reaches
 * the devices and the node count through the functions and the reference here, bound to that same
 * instance.
 */
#include "machines/modena/machine.h"

#include <cstring>

#include "machines/modena/translation_glue.h"

namespace brisel::modena {
namespace {

ModMachine g_machine{};  // 512 KB of table copy: static storage

}  // namespace

uint64_t& mod_node_counter = g_machine.nmi.node_counter;

// Translated code reaches the devices only through these.
int mod_bus_read(uint16_t address) { return ModBus::read(address); }

void mod_bus_write(uint16_t address, uint8_t value) { ModBus::write(address, value); }

ModMachine& mod_machine() { return g_machine; }

void mod_hardware_reset(const uint8_t* rom_image) {
    ModMachine& m = g_machine;
    std::memset(m.block.memory, 0, sizeof m.block.memory);
    m.block.v_slot = m.block.flag_slot = m.block.exit_pc = m.block.bank_offset = 0;
    m.block.irq_pending = m.block.exit_request = 0;
    if (rom_image != nullptr) std::memcpy(m.block.memory + kRomBase, rom_image, kRomSize);
    mod_io_power_on(m.io);
    m.core.cpu = cpu65::Cpu65Block{};
    // The reset goes through the bus, so the ROM and the I/O state must be in place first; the
    // cycle count is set after it, whatever the reset counted.
    m.core.cpu65_reset();
    m.core.cpu.cycles = 8;
    m.nmi.next_nmi = kNmiPeriod;
}

}  // namespace brisel::modena
