#include "machines/mm4/run_loop.h"

#include <array>

#include "cpu65/handler_runtime.h"
#include "machines/mm4/firmware.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/translation_glue.h"
#ifdef BRISEL_MM4_TRANSLATED
#include "mm4_translation.h"
#endif

namespace brisel::mm4 {
namespace {

struct Mm4RunUnit;
using Loop = machines::PeriodicNmiRunLoop<kHookPc, Mm4RunUnit>;

const cpu65::HandlerFn* g_table = nullptr;     // the static table in use
cpu65::HandlerFn g_untranslated = nullptr;     // the entry its untranslated PCs hold
const cpu65::HandlerFn* g_override = nullptr;  // a table put in place by mm4_use_table
cpu65::HandlerFn g_override_untranslated = nullptr;

const cpu65::HandlerFn* all_stub_table() {
    static const std::array<cpu65::HandlerFn, cpu65::kAddressSpace> table = [] {
        std::array<cpu65::HandlerFn, cpu65::kAddressSpace> t{};
        t.fill(&mm4_untranslated_stub);
        return t;
    }();
    return table.data();
}

void set_table(const cpu65::HandlerFn* table, cpu65::HandlerFn untranslated) {
    if (table == g_table && untranslated == g_untranslated) return;
    g_table = table;
    g_untranslated = untranslated;
    mm4_machine().run.table_copied = 0;  // the next run until makes the copy again
}

// What the handler-table run-time and the run loop need of this unit.
struct Mm4RunUnit {
    using Block = cpu65::MachineBlock;
    static constexpr bool kFirstHandlerFromCopy = false;
    static constexpr uint64_t kNmiPeriod = brisel::mm4::kNmiPeriod;
    static cpu65::Cpu65Core<Mm4Bus>& core() { return mm4_machine().core; }
    static cpu65::Cpu65Block& cpu() { return mm4_machine().core.cpu; }
    static Block& block() { return mm4_machine().block; }
    static cpu65::HandlerRunGlobals& run_globals() { return mm4_machine().run; }
    static machines::PeriodicNmiState& nmi_state() { return mm4_machine().nmi; }
    static const cpu65::HandlerFn* handler_table(int) {
        if (g_table == nullptr) set_table(all_stub_table(), &mm4_untranslated_stub);
        return g_table;
    }
    static cpu65::HandlerFn untranslated_stub() { return g_untranslated; }
    static int run_loop() { return Loop::run_loop(); }
    static int first_step() { return Loop::interp_first(); }
};

using Runtime = cpu65::HandlerRuntime<Mm4RunUnit>;

}  // namespace

cpu65::Transfer mm4_untranslated_stub(cpu65::HandlerState& s) { return Runtime::cpu65_untranslated_stub(s); }

cpu65::Transfer mm4_exit_stub(cpu65::HandlerState& s) { return Runtime::cpu65_exit_stub(s); }

void mm4_select_table(bool translated_image) {
    if (g_override != nullptr) {
        set_table(g_override, g_override_untranslated);
        return;
    }
#ifdef BRISEL_MM4_TRANSLATED
    if (translated_image) {
        set_table(mm4_handler_table, &mm4_untranslated_stub);
        return;
    }
#else
    (void)translated_image;
#endif
    set_table(all_stub_table(), &mm4_untranslated_stub);
}

void mm4_use_table(const cpu65::HandlerFn* table, cpu65::HandlerFn untranslated) {
    g_override = table;
    g_override_untranslated = untranslated;
    if (table == nullptr)
        set_table(all_stub_table(), &mm4_untranslated_stub);
    else
        set_table(table, untranslated);
}

uint32_t mm4_translated_entries() {
    const cpu65::HandlerFn* table = Mm4RunUnit::handler_table(0);
    uint32_t n = 0;
    for (uint32_t pc = 0; pc < cpu65::kAddressSpace; ++pc)
        if (table[pc] != g_untranslated) ++n;
    return n;
}

int mm4_run_loop() { return Loop::run_loop(); }

int mm4_interp_first() { return Loop::interp_first(); }

void mm4_run_until(uint64_t target) {
    if (g_table == nullptr) Mm4RunUnit::handler_table(0);
    Runtime::cpu65_run_until(target);
}

void mm4_run_for(uint64_t cycles) { mm4_run_until(mm4_machine().core.cpu.cycles + cycles); }

}  // namespace brisel::mm4
