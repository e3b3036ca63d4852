/*
 * Runs the emulated machine to a cycle target on whichever translation is selected. The selection
 * is one pointer shared by the runs, the translated-PC query and the interpreter loop; a run hands
 * the loop to the chunk runtime, and the loop consults the same block index to see where
 * interpretation may end.
 */
#include "machines/fortea/run_until.h"

#include <array>

#include "machines/fortea/firmware.h"
#include "machines/fortea/machine.h"
#ifdef BRISEL_FORTEA_TRANSLATED
#include "fa_chunks.h"
BRISEL_DECLARE_TRANSLATION_DIGEST(fortea)
#endif

namespace brisel::fortea {
namespace {

template <class T, T kFill>
const T* filled_table() {
    static const std::array<T, 0x10000> table = [] {
        std::array<T, 0x10000> t{};
        t.fill(kFill);
        return t;
    }();
    return table.data();
}

// Both tables hold the "none" marker at each of the 65,536 PCs, so no PC leads into the null chunk
// list.
const chunk65::ChunkTranslation& empty_translation() {
    static const chunk65::ChunkTranslation t{filled_table<uint16_t, chunk65::kNoBlock>(),
                                             filled_table<uint8_t, chunk65::kNoChunk>(), nullptr, 0};
    return t;
}

const chunk65::ChunkTranslation* g_translation = nullptr;

}  // namespace

const chunk65::ChunkTranslation& fa_translation() {
    if (g_translation == nullptr) g_translation = &empty_translation();
    return *g_translation;
}

void fa_select_translation(const chunk65::ChunkTranslation* translation) {
    g_translation = translation != nullptr ? translation : &empty_translation();
}

uint64_t fa_translation_made_from() {
#ifdef BRISEL_FORTEA_TRANSLATED
    return brisel::firmware::fortea_translation_digest();
#else
    return 0;
#endif
}

const chunk65::ChunkTranslation* fa_builtin_translation() {
#ifdef BRISEL_FORTEA_TRANSLATED
    const machines::FirmwareSlot& slot = fa_firmware_slot();
    return slot.translation_fits(slot.built_in().bytes, fa_translation_made_from()) ? &fa_chunk_translation() : nullptr;
#else
    return nullptr;
#endif
}

int fa_is_translated(uint16_t pc) { return fa_translation().block_index[pc] != chunk65::kNoBlock ? 1 : 0; }

int fa_interpreter_loop(uint64_t limit) {
    FaMachine& m = fa_machine();
    // Pointers, so that interpreted code advances the machine's own counts, among them the node
    // count the search reports.
    const chunk65::LoopCounters counters{&m.irq_tick, &m.nodes, &m.interp_passages, &m.interp_instructions};
    return chunk65::interpreter_loop(m.core, counters, &kTick, kHookPc, fa_translation().block_index, limit,
                                     fa_irq);
}

void fa_run_until(uint64_t target) {
    chunk65::run_until(fa_translation(), fa_machine().core.cpu, target, fa_interpreter_loop);
}

// A run can end slightly past its target, since an instruction begun below it is finished; the
// next count starts from the cycles actually reached.
void fa_run_for(uint64_t cycles) { fa_run_until(fa_machine().core.cpu.cycles + cycles); }

}  // namespace brisel::fortea
