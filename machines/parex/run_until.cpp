/*
 * Keeps the selected run function and sends machine time through it, choosing between translated
 * code and the fallback loop.
 */
#include "machines/parex/run_until.h"

#include "machines/parex/firmware.h"
#include "machines/parex/machine.h"
#ifdef BRISEL_PAREX_TRANSLATED
#include "parex_onefn.h"
BRISEL_DECLARE_TRANSLATION_DIGEST(parex)
#endif

namespace brisel::parex {
namespace {

// Never null: it starts as the fallback run, and parex_select_run replaces null with it.
ParexRunFn g_run = parex_run_fallback;

}  // namespace

int parex_run_until(uint64_t target) { return g_run(target); }

// The target counts from the cycles actually reached, so an overshoot by the previous run is not
// deducted.
void parex_run_for(uint64_t cycles) { g_run(parex_machine().core.cpu.cycles + cycles); }

uint64_t parex_translation_made_from() {
#ifdef BRISEL_PAREX_TRANSLATED
    return brisel::firmware::parex_translation_digest();
#else
    return 0;
#endif
}

ParexRunFn parex_builtin_translation() {
#ifdef BRISEL_PAREX_TRANSLATED
    const machines::FirmwareSlot& slot = parex_firmware_slot();
    return slot.translation_fits(slot.built_in().bytes, parex_translation_made_from()) ? parex_run_translated : nullptr;
#else
    return nullptr;
#endif
}

void parex_select_run(ParexRunFn run) { g_run = run != nullptr ? run : parex_run_fallback; }
ParexRunFn parex_selected_run() { return g_run; }

}  // namespace brisel::parex
