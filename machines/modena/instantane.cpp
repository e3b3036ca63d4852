/*
 * Copies the machine's changing state out and back field by field, so a field added to one
 * function must be added to the other.
 */
#include "machines/modena/instantane.h"

#include <cstring>

namespace brisel::modena {

void mod_snapshot_take(ModInstantane* s) {
    const ModMachine& m = mod_machine();
    std::memcpy(s->ram, m.block.memory, kRamSize);
    s->cpu = cpu65::cpu65_save_registers(m.core.cpu);
    // Saved along with the cycle counter in the registers, so that NMI timing and cycle count
    // return together.
    s->next_nmi = m.nmi.next_nmi;
    s->column_byte = m.io.column_byte;
    s->control_latch = m.io.control_latch;
    s->lcd_register = m.io.lcd_register;
    s->lcd_polarity = m.io.lcd_polarity;
    s->valid = 1;
}

void mod_snapshot_restore(const ModInstantane& s) {
    ModMachine& m = mod_machine();
    // Keys and squares are not in the snapshot; one still held would otherwise carry over into the
    // restored state.
    m.io.key_byte = 0;
    std::memset(m.io.sensors, 0, sizeof m.io.sensors);
    std::memcpy(m.block.memory, s.ram, kRamSize);
    cpu65::cpu65_restore_registers(&m.core.cpu, s.cpu);
    m.nmi.next_nmi = s.next_nmi;
    m.io.column_byte = s.column_byte;
    m.io.control_latch = s.control_latch;
    m.io.lcd_register = s.lcd_register;
    m.io.lcd_polarity = s.lcd_polarity;
}

}  // namespace brisel::modena
