// The binding of the Par Excellence's one-function run (tools/translate65/onefn_frame.h):
// the unit's machine, its bus, and the 600 Hz IRQ windows with the node hook at 0xC8A0.
// Used by the fallback-only run and by every translation made for this unit.
#pragma once

#include "machines/parex/machine.h"

namespace brisel::parex {

struct ParexBinding {
    static cpu65::Cpu65Block& cpu() { return parex_machine_state.core.cpu; }
    static uint8_t* memory() { return parex_machine_state.mem; }
    static uint64_t& passages() { return parex_machine_state.interp_passages; }
    static int bus_read(uint16_t a) { return parex_machine_state.core.bus.read(a); }
    static void bus_write(uint16_t a, uint8_t v) { parex_machine_state.core.bus.write(a, v); }
    static uint64_t limit(uint64_t target) {
        return onefn::window_limit(kWindows, parex_machine_state.irq_window, target);
    }
    static void step() {
        ParexMachine& m = parex_machine_state;
        if (m.core.cpu.PC == kHookPc) ++m.nodes;
        m.core.cpu65_interpret();
    }
    static void fallback_turn() {
        ParexMachine& m = parex_machine_state;
        onefn::window_fallback_turn(
            kWindows, m.irq_window, m.core.cpu,
            [] {
                step();
                ++parex_machine_state.interp_instructions;
            },
            parex_irq);
    }
    static onefn::ExitAction exit_action(uint64_t cycles, bool i_set, uint64_t target, uint64_t& limit) {
        return onefn::window_exit_action(kWindows, parex_machine_state.irq_window, cycles, i_set, target,
                                         limit);
    }
    static void single_step() { step(); }
    static void node() { ++parex_machine_state.nodes; }
};

}  // namespace brisel::parex
