/*
 * Binds the shared periodic-NMI run unit to this machine and to a single table slot, which holds
 * the handler table in use. The public functions forward to the unit or the slot, so choosing a
 * table and running the machine meet in that slot. A build without a translation offers a null
 * table and a digest of 0.
 */
#include "machines/mm4/run_loop.h"

#include "machines/common/periodic_nmi_unit.h"
#include "machines/mm4/firmware.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/translation_glue.h"
#ifdef BRISEL_MM4_TRANSLATED
#include "mm4_translation.h"
BRISEL_DECLARE_TRANSLATION_DIGEST(mm4)
#endif

namespace brisel::mm4 {
namespace {

using TableSlot = machines::StaticTableSlot<&mm4_untranslated_stub>;

TableSlot& table_slot() {
    static TableSlot slot;
    return slot;
}

using Unit = machines::PeriodicNmiRunUnit<Mm4Machine, mm4_machine, kHookPc, kNmiPeriod,
                                          &mm4_untranslated_stub, table_slot>;

}  // namespace

cpu65::Transfer mm4_untranslated_stub(cpu65::HandlerState& s) {
    return Unit::Runtime::cpu65_untranslated_stub(s);
}

cpu65::Transfer mm4_exit_stub(cpu65::HandlerState& s) { return Unit::Runtime::cpu65_exit_stub(s); }

uint64_t mm4_translation_made_from() {
#ifdef BRISEL_MM4_TRANSLATED
    return brisel::firmware::mm4_translation_digest();
#else
    return 0;
#endif
}

void mm4_select_table(bool translated_image) {
#ifdef BRISEL_MM4_TRANSLATED
    const cpu65::HandlerFn* translation = mm4_handler_table;
#else
    const cpu65::HandlerFn* translation = nullptr;
#endif
    const machines::FirmwareSlot& slot = mm4_firmware_slot();
    table_slot().select(translated_image && slot.translation_fits(slot.built_in().bytes, mm4_translation_made_from()),
                        translation, mm4_machine().run);
}

void mm4_use_table(const cpu65::HandlerFn* table, cpu65::HandlerFn untranslated) {
    table_slot().use(table, untranslated, mm4_machine().run);
}

uint32_t mm4_translated_entries() { return table_slot().translated_entries(mm4_machine().run); }

int mm4_run_loop() { return Unit::run_loop(); }

int mm4_interp_first() { return Unit::first_step(); }

void mm4_run_until(uint64_t target) { Unit::run_until(target); }

// The target is absolute: from cycle 8, a run of 1000 aims at 1008. A run may pass its target, and
// the next one then counts from where it really stopped.
void mm4_run_for(uint64_t cycles) { mm4_run_until(mm4_machine().core.cpu.cycles + cycles); }

}  // namespace brisel::mm4
