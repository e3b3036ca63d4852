#include "machines/victoria/run_loop.h"

#include "machines/victoria/machine.h"

namespace brisel::victoria {
namespace {

// Whether the handler of pc is translated code. No translation is built in yet: every entry
// of the table is the untranslated-PC stub.
inline bool pc_is_translated(const VicMachine&, uint16_t) { return false; }

}  // namespace

int vic_run_loop() {
    VicMachine& m = vic_machine();
    cpu65::Cpu65Block& cpu = m.core.cpu;
    if (cpu.cycles >= m.target) return 0;
    for (;;) {
        bool interrupt_test = m.irq_pending != 0;
        if (cpu.cycles >= m.next_tick) {
            m.irq_pending = 1;
            ++m.tick_count;
            m.next_tick = m.tick_count << kTickShift;
            interrupt_test = true;
        }
        if (interrupt_test && (cpu.P & cpu65::kFlagI) == 0) {
            m.core.cpu65_irq();
        } else {
            m.deadline = m.target < m.next_tick ? m.target : m.next_tick;
            m.exit_request = 0;
            if (pc_is_translated(m, cpu.PC)) return 1;
            ++m.passage_counter;
            ++m.instruction_counter;
            if (cpu.PC == kHookPc) ++m.node_counter;
            m.core.cpu65_interpret();
        }
        if (cpu.cycles >= m.target) return 0;
    }
}

int vic_interp_first() {
    VicMachine& m = vic_machine();
    if (m.core.cpu.PC == kHookPc) ++m.node_counter;
    m.core.cpu65_interpret();
    return vic_run_loop();
}

void vic_run_until(uint64_t target) {
    VicMachine& m = vic_machine();
    m.table_copied = 1;  // the table copy is made here once translated code exists
    m.target = target;
    // A result of 1 would hand over to translated code at PC; with none built in, the loop
    // interprets everything and returns only at the target.
    while (vic_run_loop() != 0) {
    }
}

void vic_run_for(uint64_t cycles) { vic_run_until(vic_machine().core.cpu.cycles + cycles); }

}  // namespace brisel::victoria
