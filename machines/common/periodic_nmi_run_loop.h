// The run loop of the handler-table machines whose only interrupt is a periodic NMI (the
// MM IV and the Modena): before every instruction it takes the NMI when due, ends the run
// at its target, and gives the next instruction to translated code or to the interpreter.
//
// The NMI falls every kPeriod cycles whatever the I flag says: each NMI taken adds exactly
// kPeriod to the next due cycle, so NMIs fall at whole multiples of the period however late
// one was taken. Translated code runs up to the deadline min(next NMI, target) and comes
// back there, so that it stops at the same instruction boundaries as the interpreter.
//
// A unit instantiates PeriodicNmiRunLoop<kHookPc, Unit>, where Unit has these static members:
//   static cpu65::Cpu65Core<Bus>& core();            // the unit's processor (cpu and bus)
//   static cpu65::HandlerRunGlobals& run_globals();  // target and deadline
//   static PeriodicNmiState& nmi_state();            // next NMI and the counters below
//   static const cpu65::HandlerFn* handler_table(int bank);   // the static HandlerTable
//   static cpu65::HandlerFn untranslated_stub();     // the entry of every untranslated PC
//   static constexpr uint64_t kNmiPeriod;            // 8,192 on both machines
// kHookPc is the node-counter PC.
#pragma once

#include <cstdint>

#include "cpu65/machine_block.h"

namespace brisel::machines {

struct PeriodicNmiState {
    uint64_t next_nmi;             // cycle at which the next NMI is due
    uint64_t node_counter;         // executions of the instruction at the hook PC
    uint64_t interp_passages;      // instructions the run loop interpreted; never reset
    uint64_t interp_instructions;  // moves together with interp_passages
};

template <uint16_t kHookPc, class Unit>
struct PeriodicNmiRunLoop {
    // 0: the run reached its target. 1: translated code is to go on at PC, with the deadline
    // set to min(next NMI, target) and the cycle counter below it.
    static int run_loop() {
        auto& core = Unit::core();
        cpu65::Cpu65Block& cpu = core.cpu;
        cpu65::HandlerRunGlobals& g = Unit::run_globals();
        PeriodicNmiState& st = Unit::nmi_state();
        const cpu65::HandlerFn* table = Unit::handler_table(0);
        const cpu65::HandlerFn untranslated = Unit::untranslated_stub();
        for (;;) {
            if (cpu.cycles >= g.target) return 0;
            if (cpu.cycles >= st.next_nmi) {
                st.next_nmi += Unit::kNmiPeriod;
                core.cpu65_nmi();
            }
            g.deadline = st.next_nmi < g.target ? st.next_nmi : g.target;
            // The NMI entry reached the target, or a further NMI is already due.
            if (cpu.cycles >= g.deadline) continue;
            if (table[cpu.PC] != untranslated) return 1;
            ++st.interp_passages;
            ++st.interp_instructions;
            if (cpu.PC == kHookPc) ++st.node_counter;
            core.cpu65_interpret();
        }
    }

    // The forced step of the untranslated-PC stub (only with budget left): one instruction
    // interpreted whatever the table says, counted at the hook PC but not in the
    // interpreter counters, then the loop.
    static int interp_first() {
        auto& core = Unit::core();
        if (core.cpu.PC == kHookPc) ++Unit::nmi_state().node_counter;
        core.cpu65_interpret();
        return run_loop();
    }
};

}  // namespace brisel::machines
