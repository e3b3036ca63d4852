#include "machines/victoria/run_loop.h"

#include "cpu65/handler_runtime.h"
#include "cpu65/maskable_irq_run_loop.h"
#include "cpu65/stub_table.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/translation_glue.h"
#ifdef BRISEL_VICTORIA_TRANSLATED
#include "vic_translation.h"
BRISEL_DECLARE_TRANSLATION_DIGEST(victoria)
#endif

namespace brisel::victoria {
namespace {

// What the handler-table run-time and the run loop need of this unit.
struct VicRunUnit {
    using Block = cpu65::MachineBlock;
    static cpu65::Cpu65Block& cpu() { return vic_machine().core.cpu; }
    static Block& block() { return vic_machine().block; }
    static cpu65::HandlerRunGlobals& run_globals() { return vic_machine().run; }
    static const cpu65::HandlerFn* handler_table(int);
    static int run_loop() { return vic_run_loop(); }
    static int first_step() { return vic_interp_first(); }
    static constexpr bool kFirstHandlerFromCopy = true;

    // The run loop's side: ticks every 8,192 cycles, pending until the firmware touches the
    // I/O port (the bus clears it), one node per pass at the hook PC.
    static cpu65::Cpu65Core<VicBus>& core() { return vic_machine().core; }
    static VicMachine& state() { return vic_machine(); }
    static uint64_t tick_due(uint64_t n) { return n << kTickShift; }
    static constexpr bool kPendingClearedOnEntry = false;
    static bool translated_at(const VicMachine& m, uint16_t pc) {
        return m.block.table_copy[pc] != &vic_untranslated_stub;
    }
    static bool counts_node(const VicMachine&, uint16_t pc) { return pc == kHookPc; }
};

using Loop = cpu65::MaskableIrqRunLoop<VicRunUnit>;

using Runtime = cpu65::HandlerRuntime<VicRunUnit>;

cpu65::TableChoice g_table_choice;

}  // namespace

// The static HandlerTable: the translated firmware's when it is built in and the built-in
// image runs; otherwise every address holds the untranslated-PC stub and the interpreter
// runs every instruction.
const cpu65::HandlerFn* VicRunUnit::handler_table(int) {
#ifdef BRISEL_VICTORIA_TRANSLATED
    const cpu65::HandlerFn* translation = vic_handler_table;
#else
    const cpu65::HandlerFn* translation = nullptr;
#endif
    return g_table_choice.table(translation,
                                cpu65::all_stub_table<cpu65::MachineBlock, &vic_untranslated_stub>());
}

// The stubs as the translation names them. The table holds vic_untranslated_stub at every
// untranslated address, and the run loop's dispatch test compares with its address.
cpu65::Transfer vic_untranslated_stub(cpu65::HandlerState& s) { return Runtime::cpu65_untranslated_stub(s); }

cpu65::Transfer vic_exit_stub(cpu65::HandlerState& s) { return Runtime::cpu65_exit_stub(s); }

uint64_t vic_translation_made_from() {
#ifdef BRISEL_VICTORIA_TRANSLATED
    return brisel::firmware::victoria_translation_digest();
#else
    return 0;
#endif
}

void vic_select_table(const uint8_t* rom_image) {
    g_table_choice.choose(vic_firmware_slot().translation_fits(rom_image, vic_translation_made_from()),
                          vic_machine().run);
}

int vic_run_loop() { return Loop::run_loop(); }

int vic_interp_first() { return Loop::interp_first(); }

void vic_run_until(uint64_t target) { Runtime::cpu65_run_until(target); }

void vic_run_for(uint64_t cycles) { vic_run_until(vic_machine().core.cpu.cycles + cycles); }

}  // namespace brisel::victoria
