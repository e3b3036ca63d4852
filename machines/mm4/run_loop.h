// The MM IV's run loop: the periodic NMI every 8,192 cycles (whatever the I flag), and at
// each instruction boundary the choice between translated code and the interpreter. Built
// on the family's PeriodicNmiRunLoop and the handler-table run-time, which enters the
// first handler of each run from the static table.
//
// With the real image built in, its translation (BRISEL_MM4_TRANSLATED) is the static table
// while the machine runs that image; any other image runs on the all-stub table, on which
// the interpreter runs every instruction with the same timing.
#pragma once

#include <cstdint>

#include "cpu65/machine_block.h"

namespace brisel::mm4 {

// Runs the machine until its cycle count reaches or passes target. On return the
// Cpu65Block holds the whole machine state at an instruction boundary.
void mm4_run_until(uint64_t target);

// Runs `cycles` more machine cycles from the current count.
void mm4_run_for(uint64_t cycles);

// 0 when the target is reached; 1 when translated code is to go on at PC.
int mm4_run_loop();

// One forced interpreted step, then the loop (the untranslated-PC stub, budget left).
int mm4_interp_first();

// Chooses the static table at power-on: the translation when the image is the one it was
// made from (the identity check passed on the built-in digest), otherwise the all-stub
// table. The copy is remade when the choice changes.
void mm4_select_table(bool translated_image);
// The identity digest of the image the built-in translation was made from (0 without one):
// the translation runs only on the built-in image, and only when that is its digest.
uint64_t mm4_translation_made_from();

// Puts another static table in place until called with null (tests: a translated stand-in),
// with the entry its untranslated PCs hold; power-on then keeps it.
void mm4_use_table(const cpu65::HandlerFn* table, cpu65::HandlerFn untranslated);

// Entries of the static table in use that are not the untranslated stub.
uint32_t mm4_translated_entries();

}  // namespace brisel::mm4
