#include "machines/varlo65/run_loop.h"

#include "machines/varlo65/firmware.h"
#include "machines/varlo65/machine.h"
#include "machines/varlo65/translation_glue.h"
#ifdef BRISEL_VARLO65_TRANSLATED
#include "varlo_onefn.h"
BRISEL_DECLARE_TRANSLATION_DIGEST(varlo65)
#endif

namespace brisel::varlo65 {
namespace {

bool g_translated = false;
VarloRunSeam g_seam = nullptr;
VarloRunSeam g_override = nullptr;

}  // namespace

int varlo_run_interpreted(uint64_t target) {
    // The frame without a translation: every PC goes to the fallback loop, one passage per
    // call, the NMI taken by the interpreter's entry when it falls due.
#define ONEFN_BINDING VarloOnefnBinding
#include "tools/translate65/onefn_frame.inc"
#undef ONEFN_BINDING
}

uint64_t varlo_translation_made_from() {
#ifdef BRISEL_VARLO65_TRANSLATED
    return brisel::firmware::varlo65_translation_digest();
#else
    return 0;
#endif
}

void varlo_select_translation(bool translated_image) {
#ifdef BRISEL_VARLO65_TRANSLATED
    const machines::FirmwareSlot& slot = varlo_firmware_slot();
    g_translated = translated_image && slot.translation_fits(slot.built_in().bytes, varlo_translation_made_from());
#else
    (void)translated_image;  // no translation in this build: the interpreter-only form
    g_translated = false;
#endif
}

bool varlo_translation_in_use() { return g_translated || g_override != nullptr; }

void varlo_use_translation(VarloRunSeam run) { g_override = run; }

int varlo_run_until(uint64_t target) {
    if (g_override != nullptr) return g_override(target);
#ifdef BRISEL_VARLO65_TRANSLATED
    if (g_translated) return varlo_run_translated(target);
#endif
    return varlo_run_interpreted(target);
}

void varlo_set_run_seam(VarloRunSeam seam) { g_seam = seam; }

int varlo_run(uint64_t target) { return g_seam != nullptr ? g_seam(target) : varlo_run_until(target); }

void varlo_run_for(uint64_t step) { varlo_run(g_varlo.core.cpu.cycles + step); }

}  // namespace brisel::varlo65
