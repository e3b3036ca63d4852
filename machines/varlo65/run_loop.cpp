#include "machines/varlo65/run_loop.h"

#include "machines/varlo65/machine.h"

namespace brisel::varlo65 {
namespace {

bool g_translated = false;
VarloRunSeam g_seam = nullptr;

}  // namespace

int varlo_fallback_loop(uint64_t target, const uint8_t* bitmap) {
    VarloMachine& m = g_varlo;
    cpu65::Cpu65Block& cpu = m.core.cpu;
    ++m.interp_passages;
    for (;;) {
        // The target is tested before the NMI: when both fall due at one boundary the call
        // returns and the next call takes the NMI first.
        if (cpu.cycles >= target) return 0;
        if (cpu.cycles >= m.next_nmi) {
            m.next_nmi += kNmiPeriod;
            m.core.cpu65_nmi();
        } else {
            m.core.cpu65_interpret();
            ++m.interp_instructions;
        }
        if (bitmap != nullptr && ((bitmap[cpu.PC >> 3] >> (cpu.PC & 7)) & 1) != 0) return 1;
    }
}

int varlo_run_interpreted(uint64_t target) {
    // Every slot leads to the fallback loop: one passage per call.
    varlo_fallback_loop(target, nullptr);
    return 0;
}

void varlo_select_translation(bool translated_image) {
#ifdef BRISEL_VARLO65_TRANSLATED
    g_translated = translated_image;
#else
    (void)translated_image;  // no translation in this build: the interpreter-only form
    g_translated = false;
#endif
}

bool varlo_translation_in_use() { return g_translated; }

int varlo_run_until(uint64_t target) {
#ifdef BRISEL_VARLO65_TRANSLATED
    if (g_translated) return varlo_translated_run_until(target);
#endif
    return varlo_run_interpreted(target);
}

void varlo_set_run_seam(VarloRunSeam seam) { g_seam = seam; }

int varlo_run(uint64_t target) { return g_seam != nullptr ? g_seam(target) : varlo_run_until(target); }

void varlo_run_for(uint64_t step) { varlo_run(g_varlo.core.cpu.cycles + step); }

}  // namespace brisel::varlo65
