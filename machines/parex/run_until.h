// The Par Excellence's run-time: machine time passes only through parex_run_until, which
// runs the firmware to a cycle target natively where the selected translation has native
// code and in the fallback loop everywhere else, honouring the 600 Hz IRQ windows and
// counting a node before each pass at 0xC8A0.
//
// The translation is selectable: the built-in image's when that image runs, none (every PC
// in the fallback loop) otherwise; both give the same machine.
#pragma once

#include <cstdint>

namespace brisel::parex {

using ParexRunFn = int (*)(uint64_t target);

// Runs until cycles >= target; every instruction and interrupt entry starts below it. 0.
int parex_run_until(uint64_t target);
// Runs `cycles` more from the current count.
void parex_run_for(uint64_t cycles);

// The fallback-only run (no native code).
int parex_run_fallback(uint64_t target);
// The run function of the translation made from the built-in image, or null (also when
// the built-in image is not of the digest it was made from).
ParexRunFn parex_builtin_translation();
// The identity digest of the image the built-in translation was made from (0 without one):
// the translation runs only on the built-in image, and only when that is its digest.
uint64_t parex_translation_made_from();
// Selects the run the next calls use (null: the fallback-only run).
void parex_select_run(ParexRunFn run);
ParexRunFn parex_selected_run();

}  // namespace brisel::parex
