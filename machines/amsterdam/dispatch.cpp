/*
 * Spends the processor's cycle budget, at each PC choosing between a translated chunk and the
 * interpreter. A translation is first offered, then checked against the ROM and the live cost
 * table; only one that passes replaces the all-zero index and the empty table. The run loop finds
 * its chunks through these two alone, so with no translation in force it interprets every
 * instruction.
 */
#include "machines/amsterdam/dispatch.h"

#include <cstring>

#include "machines/amsterdam/bus.h"
#include "machines/amsterdam/run_time.h"

namespace brisel::amsterdam {

namespace {

constexpr uint64_t kFnvPrime = 0x100000001B3ULL;

uint64_t fnv1a(uint64_t h, const uint8_t* bytes, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= kFnvPrime;
    }
    return h;
}

const uint8_t kNoChunks[kChunkIndexSize] = {};
const AmsChunk kNoChunkTable[1] = {nullptr};

const AmsTranslation* g_offered = nullptr;
const AmsTranslation* g_active = nullptr;
const uint8_t* g_index = kNoChunks;
const AmsChunk* g_table = kNoChunkTable;

}  // namespace

uint64_t ams_rom_digest(const uint8_t* image) { return fnv1a(kDigestBasis, image, kRomSize); }

uint64_t ams_cost_table_digest() { return fnv1a(kDigestBasis, cpu68k::instruction_cycles, 65536); }

int ams_translation_costs_hold(const AmsTranslation& t) {
    for (int i = 0; i < t.cost_count; ++i)
        if (cpu68k::instruction_cycles[t.cost_opcodes[i]] != t.costs[i]) return 0;
    return 1;
}

void ams_offer_translation(const AmsTranslation* translation) { g_offered = translation; }

int ams_choose_translation(const uint8_t* rom) {
    // Cleared before the tests, so a refusal leaves no chunks of an earlier choice in force.
    g_active = nullptr;
    g_index = kNoChunks;
    g_table = kNoChunkTable;
    const AmsTranslation* t = g_offered;
    if (t == nullptr || rom == nullptr) return 0;
    // Equal digests do not prove equal images, so the bytes are compared too.
    if (t->rom_digest != ams_rom_digest(rom) || std::memcmp(t->rom, rom, kRomSize) != 0)
        return kTranslationOtherRom;
    if (!ams_translation_costs_hold(*t)) return kTranslationOtherCosts;
    g_active = t;
    g_index = t->chunk_index;
    g_table = t->chunk_table;
    return 1;
}

const AmsTranslation* ams_active_translation() { return g_active; }

int ams_rom_matches(const uint8_t* area) {
    return g_active != nullptr && std::memcmp(area, g_active->rom, kRomSize) == 0 ? 1 : 0;
}

void ams_run_translated() {
    cpu68k::M68kState& s = ams_cpu.state;
    int32_t r = ams_cpu.cycles_remaining;
    while (r > 0) {
        uint32_t pc = s.pc;
        for (;;) {
            // The range and parity tests guard the lookup: PC 0x0100 reads entry 0x80, while code
            // in RAM at 0xFFC000 gets 0 and is interpreted.
            uint32_t chunk = pc <= 0xFFFF && !(pc & 1) ? g_index[pc >> 1] : 0;
            if (chunk == 0 || s.cpu_type != cpu68k::kCpuType68000) break;
            g_table[chunk]();
            if (ams_cpu.cycles_remaining != r || s.pc == pc) break;
            pc = s.pc;  // moved on without spending cycles: try the chunk of the new PC
        }
        // Unchanged cycles mean no chunk made headway here; interpreting one instruction keeps the
        // loop from calling the same chunk again without end.
        if (ams_cpu.cycles_remaining == r) ams_interpret_one();
        r = ams_cpu.cycles_remaining;
    }
}

}  // namespace brisel::amsterdam
