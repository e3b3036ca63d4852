#include "machines/parex/run_until.h"

#include "machines/parex/machine.h"
#ifdef BRISEL_PAREX_TRANSLATED
#include "parex_onefn.h"
#endif

namespace brisel::parex {
namespace {

ParexRunFn g_run = parex_run_fallback;

}  // namespace

int parex_run_until(uint64_t target) { return g_run(target); }

void parex_run_for(uint64_t cycles) { g_run(parex_machine().core.cpu.cycles + cycles); }

ParexRunFn parex_builtin_translation() {
#ifdef BRISEL_PAREX_TRANSLATED
    return parex_run_translated;
#else
    return nullptr;
#endif
}

void parex_select_run(ParexRunFn run) { g_run = run != nullptr ? run : parex_run_fallback; }
ParexRunFn parex_selected_run() { return g_run; }

}  // namespace brisel::parex
