/*
 * Copies the emulated machine's state out to an instantane and back. Both directions must cover
 * the same fields, so a field added to one belongs in the other too.
 */
#include "machines/victoria/instantane.h"

#include <cstring>

namespace brisel::victoria {

void vic_snapshot_take(VicInstantane* s) {
    const VicMachine& m = vic_machine();
    std::memcpy(s->ram, m.block.memory, kRamSize);
    s->registers = cpu65::cpu65_save_registers(m.core.cpu);
    s->next_tick = m.next_tick;
    s->tick_count = m.tick_count;
    s->irq_pending = m.block.irq_pending;
    std::memcpy(s->sensors, m.io.sensors, sizeof s->sensors);
    s->column_latch = m.io.column_latch;
    std::memcpy(s->leds, m.io.leds, sizeof s->leds);
    s->valid = 1;
}

// The ROM is not part of the copy, so the same image must still be loaded. The valid flag is not
// tested here.
void vic_snapshot_restore(const VicInstantane& s) {
    VicMachine& m = vic_machine();
    std::memcpy(m.block.memory, s.ram, kRamSize);
    cpu65::cpu65_restore_registers(&m.core.cpu, s.registers);
    m.next_tick = s.next_tick;
    m.tick_count = s.tick_count;
    m.block.irq_pending = s.irq_pending;
    std::memcpy(m.io.sensors, s.sensors, sizeof s.sensors);
    m.io.column_latch = s.column_latch;
    std::memcpy(m.io.leds, s.leds, sizeof s.leds);
    m.io.key_lines[0] = m.io.key_lines[1] = 0;
}

}  // namespace brisel::victoria
