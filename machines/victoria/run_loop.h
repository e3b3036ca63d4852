// The Victoria's run loop: the unit's timekeeper between the front end, which runs the
// machine to cycle targets, and the firmware. It raises the periodic IRQ every 8,192 cycles
// (750 Hz), takes it while the I flag is clear (it stays pending until the firmware touches
// the I/O port), decides at each instruction boundary whether translated code or the
// interpreter runs the next instruction, and keeps the node, passage and instruction
// counters.
//
// With the real image present the translated firmware is built in (BRISEL_VICTORIA_TRANSLATED)
// and its HandlerTable is the one copied; without it every table entry is the untranslated-PC
// stub and the interpreter runs every instruction, which gives the same machine, only slower.
#pragma once

#include <cstdint>

namespace brisel::victoria {

// Runs the machine until its cycle count reaches or passes target. On return the Cpu65Block
// holds the whole machine state at an instruction boundary.
void vic_run_until(uint64_t target);

// Chooses the table that the next table copy is made from, at power-on: the translation
// only for the built-in image it was generated from; any other ROM (a stand-in, a test
// program) runs on the all-stub table. The copy is remade only when the choice changes,
// so a process that runs one image makes it once.
void vic_select_table(const uint8_t* rom_image);

// The identity digest of the image the built-in translation was made from (0 without one):
// the translation runs only on the built-in image, and only when that is its digest.
uint64_t vic_translation_made_from();

// Runs `cycles` more machine cycles from the current count.
void vic_run_for(uint64_t cycles);

// The loop: 0 when the target is reached; 1 when translated code is to continue at PC (the
// deadline then set to min(target, next tick)).
int vic_run_loop();

// One forced interpreted step whatever the table says, then the loop; used by the
// untranslated-PC stub when budget is left.
int vic_interp_first();

}  // namespace brisel::victoria
