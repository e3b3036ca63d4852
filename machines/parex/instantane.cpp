/*
 * Copies the deciding state of the one machine into a ParexInstantane and back; the restore does
 * not look at valid, so the caller must know that the snapshot was filled.
 */
#include "machines/parex/instantane.h"

#include <cstring>

namespace brisel::parex {

void parex_snapshot_take(ParexInstantane* s) {
    const ParexMachine& m = parex_machine();
    std::memcpy(s->ram, m.mem, kRamSize);
    s->cpu = cpu65::cpu65_save_registers(m.core.cpu);
    s->irq_window = m.irq_window;
    s->out_latch = m.io.out_latch;
    s->fkeys = m.io.fkeys;
    s->valid = 1;
}

void parex_snapshot_restore(const ParexInstantane& s) {
    ParexMachine& m = parex_machine();
    m.io.fkeys = 0;
    m.io.pressed_square = -1;
    std::memcpy(m.mem, s.ram, kRamSize);
    // Must come before led_last_change is set below: a stamp later than the restored count would
    // make the next unsigned interval wrap to a huge on-time.
    cpu65::cpu65_restore_registers(&m.core.cpu, s.cpu);
    m.io.out_latch = s.out_latch;
    m.irq_window = s.irq_window;
    std::memset(m.io.led_on_time, 0, sizeof m.io.led_on_time);
    m.io.led_last_change = m.core.cpu.cycles;
}

}  // namespace brisel::parex
