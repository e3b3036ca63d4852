/*
 * Binds the shared periodic-NMI run unit to this machine, its hook address, its NMI period and its
 * table slot, and offers the result as plain functions. mod_select_table and mod_use_table set the
 * static table in that slot, and the two stubs lead from handlers back into the same unit's
 * runtime.
 */
#include "machines/modena/run_loop.h"

#include "machines/common/periodic_nmi_unit.h"
#include "machines/modena/firmware.h"
#include "machines/modena/machine.h"
#include "machines/modena/translation_glue.h"
#ifdef BRISEL_MODENA_TRANSLATED
#include "mod_translation.h"
BRISEL_DECLARE_TRANSLATION_DIGEST(modena)
#endif

namespace brisel::modena {
namespace {

using TableSlot = machines::StaticTableSlot<&mod_untranslated_stub>;

TableSlot& table_slot() {
    static TableSlot slot;
    return slot;
}

using Unit = machines::PeriodicNmiRunUnit<ModMachine, mod_machine, kHookPc, kNmiPeriod,
                                          &mod_untranslated_stub, table_slot>;

}  // namespace

cpu65::Transfer mod_untranslated_stub(cpu65::HandlerState& s) {
    return Unit::Runtime::cpu65_untranslated_stub(s);
}

cpu65::Transfer mod_exit_stub(cpu65::HandlerState& s) { return Unit::Runtime::cpu65_exit_stub(s); }

uint64_t mod_translation_made_from() {
#ifdef BRISEL_MODENA_TRANSLATED
    return brisel::firmware::modena_translation_digest();
#else
    return 0;
#endif
}

void mod_select_table(bool translated_image) {
#ifdef BRISEL_MODENA_TRANSLATED
    const cpu65::HandlerFn* translation = mod_handler_table;
#else
    const cpu65::HandlerFn* translation = nullptr;
#endif
    const machines::FirmwareSlot& slot = mod_firmware_slot();
    // Both conditions must hold: the caller vouches that the running image is the built-in one,
    // and the digest ties that image to the translation.
    table_slot().select(translated_image && slot.translation_fits(slot.built_in().bytes, mod_translation_made_from()),
                        translation, mod_machine().run);
}

void mod_use_table(const cpu65::HandlerFn* table, cpu65::HandlerFn untranslated) {
    table_slot().use(table, untranslated, mod_machine().run);
}

uint32_t mod_translated_entries() { return table_slot().translated_entries(mod_machine().run); }

int mod_run_loop() { return Unit::run_loop(); }

int mod_interp_first() { return Unit::first_step(); }

void mod_run_until(uint64_t target) { Unit::run_until(target); }

// A run may end a few cycles past its target and the next counts from there, so overshoots add up
// over repeated calls.
void mod_run_for(uint64_t cycles) { mod_run_until(mod_machine().core.cpu.cycles + cycles); }

}  // namespace brisel::modena
