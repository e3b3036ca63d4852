/*
 * Holds the single machine and what acts on it from outside its instructions: interrupt entry, bus
 * calls and power-on. The bus keeps pointers to the machine's own memory, I/O state and cycle
 * counter, so it must be bound before a read or write goes through it.
 */
#include "machines/parex/machine.h"

#include <cstring>

namespace brisel::parex {

ParexMachine parex_machine_state = [] {
    ParexMachine m{};
    // Zero would mean that square 0 is held down.
    m.io.pressed_square = -1;
    return m;
}();

namespace {

// Binds the core's bus once, before anything runs.
const bool g_bound = [] {
    // The machine is defined above in the same file, so it is initialised before this runs.
    ParexMachine& m = parex_machine_state;
    m.core.bus = ParexBus{m.mem, &m.io, &m.core.cpu.cycles};
    return true;
}();

}  // namespace

void parex_irq() {
    ParexMachine& m = parex_machine();
    cpu65::Cpu65Block& c = m.core.cpu;
    (void)g_bound;
    c.cycles += 7;
    m.mem[0x100 + c.S] = static_cast<uint8_t>(c.PC >> 8);
    // The stack address wraps within page 1: with S at 0x01 the three bytes go to 0x101, 0x100 and
    // 0x1FF, and S ends at 0xFE.
    m.mem[0x100 + static_cast<uint8_t>(c.S - 1)] = static_cast<uint8_t>(c.PC);
    m.mem[0x100 + static_cast<uint8_t>(c.S - 2)] =
        static_cast<uint8_t>((c.P & ~cpu65::kFlagB) | cpu65::kFlagOne);
    c.S = static_cast<uint8_t>(c.S - 3);
    c.P = static_cast<uint8_t>((c.P & ~cpu65::kFlagD) | cpu65::kFlagI);
    c.PC = static_cast<uint16_t>(m.mem[0xFFFE] | (m.mem[0xFFFF] << 8));
}

int parex_bus_read(uint16_t address) { return parex_machine().core.bus.read(address); }
void parex_bus_write(uint16_t address, uint8_t value) { parex_machine().core.bus.write(address, value); }
uint8_t parex_xlate_read(uint16_t address) { return static_cast<uint8_t>(parex_bus_read(address)); }
void parex_xlate_write(uint16_t address, uint8_t value) { parex_bus_write(address, value); }

void parex_hardware_reset() {
    ParexMachine& m = parex_machine();
    std::memset(m.mem, 0, kRomFirst);
    std::memset(m.io.led_on_time, 0, sizeof m.io.led_on_time);
    m.io.fkeys = 0;
    m.io.pressed_square = -1;
    m.io.out_latch = 0;
    m.io.led_last_change = 0;
    // This also puts the cycle count back to 0, in step with the led_last_change of 0 above.
    m.core.cpu = cpu65::Cpu65Block{};
    m.core.bus = ParexBus{m.mem, &m.io, &m.core.cpu.cycles};
    m.core.cpu65_reset();
    m.irq_window = 1;
}

}  // namespace brisel::parex
