// The stand-in firmware's chunk translation (standin_translation.cmake) with its glue bound
// to the unit's machine: include in one source of a binary that links fortea_standin_chunks.
// What it uses of the translation is declared here, not through the translation's header: a
// built-in image's translation has a header of the same name, which may be found first.
#pragma once

#include "machines/fortea/machine.h"
#include "machines/fortea/run_until.h"

namespace brisel::fortea::standin {
const chunk65::ChunkTranslation& fa_chunk_translation();
extern const chunk65::ChunkMachine fa_chunk_machine;
const chunk65::ChunkMachine fa_chunk_machine = brisel::fortea::fa_chunk_machine;
int fa_bus_read(uint16_t address) { return brisel::fortea::fa_bus_read(address); }
void fa_bus_write(uint16_t address, uint8_t value) { brisel::fortea::fa_bus_write(address, value); }
int fa_interpreter_loop(uint64_t limit) { return brisel::fortea::fa_interpreter_loop(limit); }
}  // namespace brisel::fortea::standin
