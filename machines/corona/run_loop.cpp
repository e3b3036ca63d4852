#include "machines/corona/run_loop.h"

#include "cpu65/handler_runtime.h"
#include "cpu65/maskable_irq_run_loop.h"
#include "cpu65/rom_banks.h"
#include "cpu65/stub_table.h"
#include "machines/corona/firmware.h"
#include "machines/corona/machine.h"
#include "machines/corona/translation_glue.h"
#ifdef BRISEL_CORONA_TRANSLATED
#include "cor_translation.h"
BRISEL_DECLARE_TRANSLATION_DIGEST(corona)
#endif

namespace brisel::corona {
namespace {

cpu65::TableChoice g_table_choice;

// What the handler-table run-time and the run loop need of this unit.
struct CorRunUnit {
    using Block = cpu65::MachineBlockTwoBanks;
    static cpu65::Cpu65Block& cpu() { return cor_machine().core.cpu; }
    static Block& block() { return cor_machine().block; }
    static cpu65::HandlerRunGlobals& run_globals() { return cor_machine().run; }
    static const CorHandler* handler_table(int bank);
    static int run_loop() { return cor_run_loop(); }
    static int first_step() { return cor_interp_first(); }
    static constexpr bool kFirstHandlerFromCopy = true;

    // The run loop's side: ticks on the 183 Hz grid, pending cleared when the IRQ is
    // entered, lookups at bank offset + PC. Banks 2 and 3 show 0xFF bytes whatever table
    // the offset picks, so while one is selected every PC is interpreted.
    static cpu65::Cpu65Core<CorBus>& core() { return cor_machine().core; }
    static CorMachine& state() { return cor_machine(); }
    static uint64_t tick_due(uint64_t n) { return cor_tick_due(n); }
    static constexpr bool kPendingClearedOnEntry = true;
    static bool translated_at(const CorMachine& m, uint16_t pc) {
        return m.tables_translated && m.bank < 2 &&
               m.block.table_copy[m.block.bank_offset + pc] != &cor_untranslated_stub;
    }
    static bool counts_node(const CorMachine& m, uint16_t pc) { return pc == kHookPc && m.bank == 0; }
};

using Loop = cpu65::MaskableIrqRunLoop<CorRunUnit>;
using Runtime = cpu65::HandlerRuntime<CorRunUnit>;

}  // namespace

// The static tables: the translated firmware's when it is built in and the built-in image
// runs; otherwise every address of both banks holds the untranslated-PC stub.
const CorHandler* CorRunUnit::handler_table(int bank) {
#ifdef BRISEL_CORONA_TRANSLATED
    const CorHandler* translation = bank == 0 ? cor_handler_table : cor_handler_table_b1;
#else
    const CorHandler* translation = nullptr;
    (void)bank;
#endif
    return g_table_choice.table(translation,
                                cpu65::all_stub_table<cpu65::MachineBlockTwoBanks, &cor_untranslated_stub>());
}

CorTransfer cor_untranslated_stub(CorState& s) { return Runtime::cpu65_untranslated_stub(s); }

CorTransfer cor_exit_stub(CorState& s) { return Runtime::cpu65_exit_stub(s); }

uint64_t cor_translation_made_from() {
#ifdef BRISEL_CORONA_TRANSLATED
    return brisel::firmware::corona_translation_digest();
#else
    return 0;
#endif
}

void cor_select_table(const uint8_t* rom_image) {
    const bool translated = cor_firmware_slot().translation_fits(rom_image, cor_translation_made_from());
    // A changed choice remakes the copies at the next run until, from the tables chosen.
    if (translated != g_table_choice.translated()) cor_machine().tables_translated = translated;
    g_table_choice.choose(translated, cor_machine().run);
}

void cor_select_bank(int bank) {
    CorMachine& m = cor_machine();
    if (cpu65::select_rom_bank(m.block, cpu65::RomBanks{m.rom, kRomBase, kBankSize}, m.bank, bank))
        ++m.bank_switches;
}

int cor_run_loop() { return Loop::run_loop(); }

int cor_interp_first() { return Loop::interp_first(); }

void cor_run_until(uint64_t target) { Runtime::cpu65_run_until(target); }

void cor_run_for(uint64_t cycles) { cor_run_until(cor_machine().core.cpu.cycles + cycles); }

}  // namespace brisel::corona
