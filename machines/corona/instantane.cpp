/*
 * Copies the machine's state into a CorInstantane and back, field by field. Of the memory only the
 * 8 KB of RAM is kept; the ROM window is rebuilt from the saved bank number. The latches are put
 * back as plain fields, not through the bus, so restoring the control latch clocks no nibble into
 * the LCD.
 */
#include "machines/corona/instantane.h"

#include <cstring>

namespace brisel::corona {

void cor_snapshot_take(CorInstantane* s) {
    const CorMachine& m = cor_machine();
    std::memcpy(s->ram, m.block.memory, kRamSize);
    s->cpu = cpu65::cpu65_save_registers(m.core.cpu);
    s->next_tick = m.next_tick;
    s->tick_count = m.tick_count;
    s->irq_pending = m.block.irq_pending;
    s->bank = m.bank;
    const CorIo& io = m.io;
    std::memcpy(s->sensors, io.sensors, sizeof s->sensors);
    s->latch_2000 = io.latch_2000;
    s->select_latch = io.select_latch;
    s->latch_2600 = io.latch_2600;
    s->control_latch = io.control_latch;
    s->latch_2400 = io.latch_2400;
    s->latch_6400 = io.latch_6400;
    s->lcd_flag = io.lcd_flag;
    s->nibble_counter = io.nibble_counter;
    s->lcd_command = io.lcd_command;
    std::memcpy(s->lcd_memory, io.lcd_memory, sizeof s->lcd_memory);
    s->valid = 1;
}

void cor_snapshot_restore(const CorInstantane& s) {
    CorMachine& m = cor_machine();
    m.bank = 0xFF;  // no bank has this number: the saved one is always copied again
    std::memcpy(m.block.memory, s.ram, kRamSize);
    cpu65::cpu65_restore_registers(&m.core.cpu, s.cpu);
    m.next_tick = s.next_tick;
    m.tick_count = s.tick_count;
    m.block.irq_pending = s.irq_pending;
    cor_select_bank(s.bank);
    // Must follow cor_select_bank, which raises the exit request; left set, it would make
    // translated code leave for a switch already done.
    m.block.exit_request = 0;
    CorIo& io = m.io;
    // No keys are saved, so every row is released; row 8 is a line held at 1, not keys.
    std::memset(io.key_rows, 0, sizeof io.key_rows);
    io.key_rows[8] = 1;
    std::memcpy(io.sensors, s.sensors, sizeof io.sensors);
    io.latch_2000 = s.latch_2000;
    io.select_latch = s.select_latch;
    io.latch_2600 = s.latch_2600;
    io.control_latch = s.control_latch;
    io.latch_2400 = s.latch_2400;
    io.latch_6400 = s.latch_6400;
    io.lcd_flag = s.lcd_flag;
    io.nibble_counter = s.nibble_counter;
    io.lcd_command = s.lcd_command;
    std::memcpy(io.lcd_memory, s.lcd_memory, sizeof io.lcd_memory);
}

}  // namespace brisel::corona
