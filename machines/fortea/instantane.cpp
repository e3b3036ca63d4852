/*
 * Copies the firmware's state between the one live machine and a caller's buffer, so that a
 * restored machine runs on from the same cycle count and tick.
 */
#include "machines/fortea/instantane.h"

#include <cstring>

namespace brisel::fortea {

void fa_snapshot_take(FaInstantane* s) {
    const FaMachine& m = fa_machine();
    std::memcpy(s->ram, m.mem, kRamSize);
    s->cpu_regs = cpu65::cpu65_save_registers(m.core.cpu);
    s->irq_tick = m.irq_tick;
    s->latch_1e00 = m.io.latch_1e00;
    s->latch_1f00 = m.io.latch_1f00;
    s->valid = 1;
}

void fa_snapshot_restore(const FaInstantane& s) {
    FaMachine& m = fa_machine();
    std::memset(m.io.led_acc, 0, sizeof m.io.led_acc);
    std::memset(m.io.keys, 0, sizeof m.io.keys);
    std::memset(m.io.sensors, 0, sizeof m.io.sensors);
    std::memcpy(m.mem, s.ram, kRamSize);
    cpu65::cpu65_restore_registers(&m.core.cpu, s.cpu_regs);
    // Goes back together with the cycle count, because a tick's due time is a cycle number: tick
    // 256 is due at cycle 5,000,000.
    m.irq_tick = s.irq_tick;
    m.io.latch_1e00 = s.latch_1e00;
    m.io.latch_1f00 = s.latch_1f00;
}

}  // namespace brisel::fortea
