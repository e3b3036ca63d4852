// The run function of the Varlo65 C: varlo_run_until runs the machine until its cycle
// counter reaches a target, taking the NMI on the fixed 8,192-cycle grid.
//
// Its frame: entry (registers from the Cpu65Block, cycle limit = min(target, next NMI)),
// dispatch on PC through the DispatchTable, one translated unit per instruction with its
// own budget test, a common exit that returns at the target or takes the NMI inline, and
// the fallback loop that interprets what has no unit and goes back to translated code at
// the first PC whose bit the TranslatedEntryBitmap has. The interpreter-only form (every
// slot to the fallback loop, an empty bitmap) is the reference; the translation runs the
// same instructions with the same NMI boundaries, stack pushes and costs.
#pragma once

#include <cstdint>

namespace brisel::varlo65 {

// Runs until cpu.cycles >= target. Returns 0.
int varlo_run_until(uint64_t target);

// The interpreter-only form, whatever translation is in use.
int varlo_run_interpreted(uint64_t target);

// Which form varlo_run_until uses: the translation only for the image it was made from
// (the built-in image, when the build has it), the interpreter-only form otherwise.
void varlo_select_translation(bool translated_image);
// The identity digest of the image the built-in translation was made from (0 without one):
// the translation runs only on the built-in image, and only when that is its digest.
uint64_t varlo_translation_made_from();
bool varlo_translation_in_use();

// Puts another translated run function in place (tests: the stand-in's translation) until
// called with null; varlo_run_until then calls it whatever image is loaded.
using VarloRunSeam = int (*)(uint64_t target);
void varlo_use_translation(VarloRunSeam run);

// The front end's way to run the machine: varlo_run_until, unless a test put a seam of
// its own in place (null restores it), which must leave the cycle counter at or past the
// target.
void varlo_set_run_seam(VarloRunSeam seam);
int varlo_run(uint64_t target);

// varlo_run to the current cycle count plus step.
void varlo_run_for(uint64_t step);

}  // namespace brisel::varlo65
