#include "machines/victoria/machine.h"

#include <cstring>

#include "machines/victoria/firmware.h"
#include "machines/victoria/run_loop.h"
#include "machines/victoria/translation_glue.h"

namespace brisel::victoria {
namespace {

VicMachine g_machine{};  // 512 KB of table copy: static storage

}  // namespace

// Bound to the machine's storage itself, so that it is set before any code runs.
uint64_t& vic_node_counter = g_machine.node_counter;

// Translated code reaches the bus side (the I/O port and unmapped space) only through these.
int vic_bus_read(uint16_t address) { return vic_machine().core.bus.read(address); }

void vic_bus_write(uint16_t address, uint8_t value) { vic_machine().core.bus.write(address, value); }

VicMachine& vic_machine() {
    VicMachine& m = g_machine;
    if (m.core.bus.memory == nullptr) m.core.bus = VicBus{m.block.memory, &m.block.irq_pending, &m.io};
    return m;
}

void vic_hardware_reset(const uint8_t* rom_image) {
    VicMachine& m = vic_machine();
    // Memory and slots up to the table copy; the table copy is made once per process.
    std::memset(m.block.memory, 0, sizeof m.block.memory);
    m.block.v_slot = m.block.flag_slot = m.block.exit_pc = m.block.bank_offset = 0;
    m.block.irq_pending = m.block.exit_request = 0;
    if (rom_image != nullptr) std::memcpy(m.block.memory + kRomBase, rom_image, kRomSize);
    vic_select_table(rom_image);
    m.io.column_latch = 0;
    std::memset(m.io.leds, 0, sizeof m.io.leds);
    m.io.key_lines[0] = m.io.key_lines[1] = 0;
    m.core.cpu = cpu65::Cpu65Block{};
    m.core.cpu65_reset();
    m.core.cpu.cycles = 8;
    m.tick_count = 1;
    m.next_tick = uint64_t{1} << kTickShift;
}

}  // namespace brisel::victoria
