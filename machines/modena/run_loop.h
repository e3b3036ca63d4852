// The Modena's run loop: the periodic NMI every 8,192 cycles (whatever the I flag), and at
// each instruction boundary the choice between translated code and the interpreter, on the
// family's periodic-NMI run unit (machines/common/periodic_nmi_unit.h).
//
// With the real image built in, its translation (BRISEL_MODENA_TRANSLATED) is the static
// table while the machine runs that image; any other image runs on the all-stub table.
#pragma once

#include <cstdint>

#include "cpu65/machine_block.h"

namespace brisel::modena {

// Runs the machine until its cycle count reaches or passes target.
void mod_run_until(uint64_t target);

// Runs `cycles` more machine cycles from the current count.
void mod_run_for(uint64_t cycles);

// 0 when the target is reached; 1 when translated code is to go on at PC.
int mod_run_loop();

// One forced interpreted step, then the loop (the untranslated-PC stub, budget left).
int mod_interp_first();

// Chooses the static table at power-on: the translation when the image is the built-in one
// it was made from, otherwise the all-stub table.
void mod_select_table(bool translated_image);
// The identity digest of the image the built-in translation was made from (0 without one):
// the translation runs only on the built-in image, and only when that is its digest.
uint64_t mod_translation_made_from();

// Puts another static table in place until called with null (tests: a translated stand-in).
void mod_use_table(const cpu65::HandlerFn* table, cpu65::HandlerFn untranslated);

// Entries of the static table in use that are not the untranslated stub.
uint32_t mod_translated_entries();

}  // namespace brisel::modena
