#include "machines/victoria/run_loop.h"

#include "cpu65/handler_runtime.h"
#include "cpu65/stub_table.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/translation_glue.h"
#ifdef BRISEL_VICTORIA_TRANSLATED
#include "vic_translation.h"
#endif

namespace brisel::victoria {
namespace {

// What the handler-table run-time needs of this unit.
struct VicRunUnit {
    using Block = cpu65::MachineBlock;
    static cpu65::Cpu65Block& cpu() { return vic_machine().core.cpu; }
    static Block& block() { return vic_machine().block; }
    static cpu65::HandlerRunGlobals& run_globals() { return vic_machine().run; }
    static const cpu65::HandlerFn* handler_table(int);
    static int run_loop() { return vic_run_loop(); }
    static int first_step() { return vic_interp_first(); }
    static constexpr bool kFirstHandlerFromCopy = true;
};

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

void vic_select_table(const uint8_t* rom_image) {
#ifdef BRISEL_VICTORIA_TRANSLATED
    const bool translated = vic_firmware_slot().is_built_in(rom_image);
#else
    const bool translated = false;
    (void)rom_image;
#endif
    g_table_choice.choose(translated, vic_machine().run);
}

int vic_run_loop() {
    VicMachine& m = vic_machine();
    cpu65::Cpu65Block& cpu = m.core.cpu;
    const cpu65::HandlerFn untranslated = &vic_untranslated_stub;
    if (cpu.cycles >= m.run.target) return 0;
    for (;;) {
        bool interrupt_test = m.block.irq_pending != 0;
        if (cpu.cycles >= m.next_tick) {
            m.block.irq_pending = 1;
            ++m.tick_count;
            m.next_tick = m.tick_count << kTickShift;
            interrupt_test = true;
        }
        if (interrupt_test && (cpu.P & cpu65::kFlagI) == 0) {
            m.core.cpu65_irq();
        } else {
            m.run.deadline = m.run.target < m.next_tick ? m.run.target : m.next_tick;
            m.block.exit_request = 0;
            if (m.block.table_copy[cpu.PC] != untranslated) return 1;
            ++m.passage_counter;
            ++m.instruction_counter;
            if (cpu.PC == kHookPc) ++m.node_counter;
            m.core.cpu65_interpret();
        }
        if (cpu.cycles >= m.run.target) return 0;
    }
}

int vic_interp_first() {
    VicMachine& m = vic_machine();
    if (m.core.cpu.PC == kHookPc) ++m.node_counter;
    m.core.cpu65_interpret();
    return vic_run_loop();
}

void vic_run_until(uint64_t target) { Runtime::cpu65_run_until(target); }

void vic_run_for(uint64_t cycles) { vic_run_until(vic_machine().core.cpu.cycles + cycles); }

}  // namespace brisel::victoria
