// The translated firmware's tables and the dispatcher between its chunks and the interpreter.
//
// A translation is made at build time from one ROM image (tools/translate68k) and is valid
// only for that image and for the costs it assumed: its chunks hold the image's instructions
// and their table costs as constants. ams_choose_translation takes it only when the image and
// every assumed cost match the live (corrected) table;
// otherwise the index stays all zero and the interpreter runs everything, which gives the
// same machine, only more slowly.
#pragma once

#include <cstdint>

namespace brisel::amsterdam {

using AmsChunk = void (*)();

inline constexpr int kChunkIndexSize = 32768;  // one byte per even PC below 0x10000
inline constexpr uint64_t kDigestBasis = 0x414D535441a04d53ULL;

struct AmsTranslation {
    uint64_t rom_digest;  // identity digest of the image it was made from
    // The opcodes whose table costs the chunks hold as constants, and those costs.
    const uint16_t* cost_opcodes;
    const uint8_t* costs;
    int cost_count;
    const uint8_t* chunk_index;   // kChunkIndexSize bytes: 0 none, else the chunk number
    const AmsChunk* chunk_table;  // chunk_count + 1 entries, slot 0 unused
    int chunk_count;
    const uint8_t* rom;  // the image it was made from, 65,536 bytes
};

// Identity digest of a 64 KB image (FNV-1a 64 from the unit's own basis).
uint64_t ams_rom_digest(const uint8_t* image);
// Digest of the core's live 68000 instruction-cycle table.
uint64_t ams_cost_table_digest();
// 1 when every cost the translation assumed is the live table's.
int ams_translation_costs_hold(const AmsTranslation& translation);

// The translation offered for the built-in image (the unit offers its own; tests offer the
// stand-in's). Null offers none.
void ams_offer_translation(const AmsTranslation* translation);
// What ams_choose_translation found beside 1 (taken) and 0 (none offered).
inline constexpr int kTranslationOtherRom = -1;    // made from another image
inline constexpr int kTranslationOtherCosts = -2;  // made for another instruction-cycle table

// At power-on, after the cost corrections: takes the offered translation when it was made
// from `rom` (65,536 bytes) and from the live cost table; else the all-zero index. Returns 1
// when translated code will run, 0 when none was offered, else why the offered one was
// refused.
int ams_choose_translation(const uint8_t* rom);
// The translation in force; null when everything is interpreted.
const AmsTranslation* ams_active_translation();

// 1 when the 65,536 bytes equal the ROM the active translation was made from.
int ams_rom_matches(const uint8_t* area);

}  // namespace brisel::amsterdam
