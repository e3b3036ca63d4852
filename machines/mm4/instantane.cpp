/*
 * Copies the machine's state out to a snapshot and back, field by field. The two functions must
 * cover the same fields, or a restored machine would mix old and new state.
 */
#include "machines/mm4/instantane.h"

#include <cstring>

#include "machines/mm4/machine.h"

namespace brisel::mm4 {

void mm4_snapshot_take(Mm4Instantane* s) {
    const Mm4Machine& m = mm4_machine();
    std::memcpy(s->ram, m.block.memory, kRamSize);
    s->cpu = cpu65::cpu65_save_registers(m.core.cpu);
    // An absolute cycle count, meaningful only together with the cycle counter saved among the
    // registers.
    s->next_nmi = m.nmi.next_nmi;
    const machines::Mm4IoState& io = m.io;
    std::memcpy(s->sensors, io.sensors, sizeof s->sensors);
    s->column_select = io.column_select;
    s->led_data = io.led_data;
    s->control_latch = io.control_latch;
    std::memcpy(s->lcd_shown, io.lcd_shown, sizeof s->lcd_shown);
    std::memcpy(s->lcd_buffer, io.lcd_buffer, sizeof s->lcd_buffer);
    s->lcd_index = io.lcd_index;
    s->lcd_phase = io.lcd_phase;
    s->valid = 1;
}

void mm4_snapshot_restore(const Mm4Instantane& s) {
    Mm4Machine& m = mm4_machine();
    machines::Mm4IoState& io = m.io;
    // Not part of the snapshot; lights gathered before the restore would otherwise count for the
    // restored position.
    std::memset(io.led_seen, 0, sizeof io.led_seen);
    std::memcpy(m.block.memory, s.ram, kRamSize);
    cpu65::cpu65_restore_registers(&m.core.cpu, s.cpu);
    m.nmi.next_nmi = s.next_nmi;
    std::memcpy(io.sensors, s.sensors, sizeof io.sensors);
    io.column_select = s.column_select;
    io.led_data = s.led_data;
    io.control_latch = s.control_latch;
    std::memcpy(io.lcd_shown, s.lcd_shown, sizeof io.lcd_shown);
    std::memcpy(io.lcd_buffer, s.lcd_buffer, sizeof io.lcd_buffer);
    io.lcd_index = s.lcd_index;
    io.lcd_phase = s.lcd_phase;
    // A key held at the moment of the restore would otherwise stay down.
    io.key_rows[0] = io.key_rows[1] = 0;
}

}  // namespace brisel::mm4
