// The Forte A's run-time: machine time passes only through fa_run_until, which runs the
// firmware to a cycle target in translated chunks where the PC is translated and on the
// interpreter loop everywhere else. Both apply the 256 Hz interrupt rule (tick n due at
// (n x 78,125 + 3) >> 2, its line held 55 cycles, a tick finished at the first boundary
// past its window whether taken or not) and count a node before each pass at 0x7D08.
//
// The translation is selectable: the built-in image's chunks when that image runs, the
// empty translation (every PC interpreted) otherwise; both give the same machine.
#pragma once

#include <cstdint>

#include "tools/chunk65/chunk_runtime.h"

namespace brisel::fortea {

// Runs until cycles >= target; every instruction and interrupt entry starts below it.
void fa_run_until(uint64_t target);

// Runs `cycles` more from the current count.
void fa_run_for(uint64_t cycles);

// 1 when a translated instruction begins at pc in the selected translation.
int fa_is_translated(uint16_t pc);

// The interpreter loop, shared by the run-time and the chunks: counts one passage, then
// runs instruction by instruction; 0 once cycles >= limit, 1 as soon as the PC is
// translated.
int fa_interpreter_loop(uint64_t limit);

// Selects the translation the next runs use (null: the empty translation).
void fa_select_translation(const chunk65::ChunkTranslation* translation);
const chunk65::ChunkTranslation& fa_translation();

// The translation made from the built-in image, or null when none is built in or the built-in
// image is not of the digest it was made from.
const chunk65::ChunkTranslation* fa_builtin_translation();
// The identity digest of the image the built-in translation was made from (0 without one):
// the translation runs only on the built-in image, and only when that is its digest.
uint64_t fa_translation_made_from();

}  // namespace brisel::fortea
