#include "machines/victoria/machine.h"

#include <cstring>

#include "machines/victoria/firmware.h"

namespace brisel::victoria {
namespace {

VicMachine g_machine{};

}  // namespace

VicMachine& vic_machine() {
    VicMachine& m = g_machine;
    if (m.core.bus.memory == nullptr) m.core.bus = VicBus{m.memory, &m.irq_pending, &m.io};
    return m;
}

void vic_hardware_reset(const uint8_t* rom_image) {
    VicMachine& m = vic_machine();
    std::memset(m.memory, 0, sizeof m.memory);
    m.v_slot = m.flag_slot = m.exit_pc = m.bank_offset = 0;
    m.irq_pending = m.exit_request = 0;
    if (rom_image != nullptr) std::memcpy(m.memory + kRomBase, rom_image, kRomSize);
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
