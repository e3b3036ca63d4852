// The Corona's run loop: the unit's timekeeper between the front end, which runs the machine
// to cycle targets, and the firmware. It raises the IRQ on its 183 Hz grid and enters it
// while the I flag is clear (pending meanwhile, cleared on entry), decides at each
// instruction boundary whether translated code of the bank in the window or the interpreter
// runs the next instruction, switches the ROM banks, and keeps the node, passage and
// instruction counters.
//
// With the real image built in, its translation (BRISEL_CORONA_TRANSLATED: one table per
// bank) is what the table copies are made from; any other image runs on all-stub tables
// and the interpreter runs every instruction with the same timing and banking.
#pragma once

#include <cstdint>

namespace brisel::corona {

// Runs the machine until its cycle count reaches or passes target. On return the Cpu65Block
// holds the whole machine state at an instruction boundary.
void cor_run_until(uint64_t target);

// Runs `cycles` more machine cycles from the current count.
void cor_run_for(uint64_t cycles);

// 0 when the target is reached; 1 when translated code is to go on at PC.
int cor_run_loop();

// One forced interpreted step whatever the table says, then the loop (the untranslated-PC
// stub, budget left).
int cor_interp_first();

// Chooses the tables the next copy is made from, at power-on: the translation only for the
// built-in image it was made from. The copy is remade only when the choice changes.
void cor_select_table(const uint8_t* rom_image);

// The identity digest of the image the built-in translation was made from (0 without one):
// the translation runs only on the built-in image, and only when that is its digest.
uint64_t cor_translation_made_from();

}  // namespace brisel::corona
