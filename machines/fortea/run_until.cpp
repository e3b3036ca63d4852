#include "machines/fortea/run_until.h"

#include <array>

#include "machines/fortea/machine.h"
#ifdef BRISEL_FORTEA_TRANSLATED
#include "fa_chunks.h"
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

const chunk65::ChunkTranslation* fa_builtin_translation() {
#ifdef BRISEL_FORTEA_TRANSLATED
    return &fa_chunk_translation();
#else
    return nullptr;
#endif
}

int fa_is_translated(uint16_t pc) { return fa_translation().block_index[pc] != chunk65::kNoBlock ? 1 : 0; }

int fa_interpreter_loop(uint64_t limit) {
    FaMachine& m = fa_machine();
    cpu65::Cpu65Block& cpu = m.core.cpu;
    const uint16_t* const blocks = fa_translation().block_index;
    ++m.interp_passages;
    for (;;) {
        if (cpu.cycles >= limit) return 0;
        const uint64_t due = kTick.due(m.irq_tick);
        bool run = true;
        if (cpu.cycles >= due) {
            if (cpu.cycles >= due + kTick.window) {
                ++m.irq_tick;  // finished, taken or lost
                run = false;
            } else if ((cpu.P & cpu65::kFlagI) == 0) {
                fa_irq();
                run = false;
            }
        }
        if (run) {
            if (cpu.PC == kHookPc) ++m.nodes;
            m.core.cpu65_interpret();
            ++m.interp_instructions;
        }
        if (blocks[cpu.PC] != chunk65::kNoBlock) return 1;
    }
}

void fa_run_until(uint64_t target) {
    FaMachine& m = fa_machine();
    const chunk65::ChunkTranslation& t = fa_translation();
    for (;;) {
        const uint8_t c = t.chunk_index[m.core.cpu.PC];
        const int more = c != chunk65::kNoChunk ? t.chunks[c](target) : fa_interpreter_loop(target);
        if (more == 0) return;
    }
}

void fa_run_for(uint64_t cycles) { fa_run_until(fa_machine().core.cpu.cycles + cycles); }

}  // namespace brisel::fortea
