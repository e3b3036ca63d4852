// The run loop of the handler-table machines whose interrupt is a periodic maskable IRQ (the
// Victoria, the Corona, the translator's harness machine): before every instruction it notes
// the tick that fell due, enters the IRQ while the I flag is clear (it stays pending while I
// is set, however many ticks pass meanwhile), ends the run at its target, and gives the next
// instruction to translated code or to the interpreter.
//
// Ticks stay on their grid: tick n falls due at Unit::tick_due(n), computed from the number
// and not from the cycle at which the tick was seen. Each time translated code may be
// entered the deadline becomes min(target, next tick) and the exit request is cleared, so
// that translated code comes back at the same instruction boundaries as the interpreter.
//
// A unit instantiates MaskableIrqRunLoop<Unit>, where Unit has these static members:
//   static cpu65::Cpu65Core<Bus>& core();            // the unit's processor (cpu and bus)
//   static Block& block();                           // irq_pending, exit_request
//   static cpu65::HandlerRunGlobals& run_globals();  // target and deadline
//   static State& state();   // members tick_count (number of the next tick), next_tick (its
//                            // due cycle), node_counter, passage_counter, instruction_counter
//   static uint64_t tick_due(uint64_t n);            // due cycle of tick n
//   static constexpr bool kPendingClearedOnEntry;    // true: entering the IRQ clears pending;
//                                                    // false: the bus does (an I/O access)
//   static bool translated_at(const State&, uint16_t pc);  // a handler runs pc in the
//                                                          // selected bank
//   static bool counts_node(const State&, uint16_t pc);    // the instruction at pc is a node
// The predicates get the state the loop holds, so that asking them costs no lookup of the
// unit's storage per instruction.
#pragma once

#include <cstdint>

#include "cpu65/cpu65_block.h"
#include "cpu65/machine_block.h"

namespace cpu65 {

// Due cycle of tick n on a grid of rate ticks per second of a clock of clock_hz cycles:
// n x clock_hz / rate in double precision, truncated.
inline uint64_t tick_on_grid(uint64_t n, double clock_hz, double rate) {
    return static_cast<uint64_t>(static_cast<double>(n) * clock_hz / rate);
}

template <class Unit>
struct MaskableIrqRunLoop {
    // 0: the run reached its target. 1: translated code is to go on at PC, within the
    // deadline set to min(target, next tick).
    static int run_loop() {
        auto& core = Unit::core();
        Cpu65Block& cpu = core.cpu;
        auto& block = Unit::block();
        HandlerRunGlobals& g = Unit::run_globals();
        auto& st = Unit::state();
        if (cpu.cycles >= g.target) return 0;
        for (;;) {
            bool interrupt_test = block.irq_pending != 0;
            if (cpu.cycles >= st.next_tick) {
                block.irq_pending = 1;
                ++st.tick_count;
                st.next_tick = Unit::tick_due(st.tick_count);
                interrupt_test = true;
            }
            if (interrupt_test && (cpu.P & kFlagI) == 0) {
                if constexpr (Unit::kPendingClearedOnEntry) block.irq_pending = 0;
                core.cpu65_irq();
            } else {
                const uint64_t deadline = g.target < st.next_tick ? g.target : st.next_tick;
                g.deadline = deadline;
                block.exit_request = 0;
                if (Unit::translated_at(st, cpu.PC)) return 1;
                ++st.passage_counter;
                ++st.instruction_counter;
                if (Unit::counts_node(st, cpu.PC)) ++st.node_counter;
                // Further passes that neither end the run, see a tick, deliver the IRQ nor
                // enter translated code interpret on with the registers kept in host
                // registers; the deadline stays what it is until the next tick.
                core.cpu65_interpret_while([&](uint16_t pc, uint8_t p, uint64_t cycles) {
                    if (cycles >= deadline) return false;
                    if (block.irq_pending != 0 && (p & kFlagI) == 0) return false;
                    block.exit_request = 0;
                    if (Unit::translated_at(st, pc)) return false;
                    ++st.passage_counter;
                    ++st.instruction_counter;
                    if (Unit::counts_node(st, pc)) ++st.node_counter;
                    return true;
                });
            }
            if (cpu.cycles >= g.target) return 0;
        }
    }

    // The forced step of the untranslated-PC stub (only with budget left): one instruction
    // interpreted whatever the table says, counted as a node but not in the interpreter
    // counters, then the loop.
    static int interp_first() {
        auto& core = Unit::core();
        auto& st = Unit::state();
        if (Unit::counts_node(st, core.cpu.PC)) ++st.node_counter;
        core.cpu65_interpret();
        return run_loop();
    }
};

}  // namespace cpu65
