// What the Varlo65 C's one-function run (tools/translate65/onefn_frame.h) needs of the unit:
// the Cpu65Block, the memory array and the board bus, the interpreter counters, and the
// NMI rule: the run limit is min(target, next NMI); below the target, a common exit at the
// limit takes the NMI in line (next NMI + 8,192, pushes, I set, D clear, PC 0x80D5), and
// the fallback loop takes it through the interpreter when it falls due before an
// instruction, without counting it as one.
#pragma once

#include <cstdint>

#include "machines/varlo65/machine.h"
#include "tools/translate65/onefn_frame.h"

namespace brisel::varlo65 {

struct VarloOnefnBinding {
    static cpu65::Cpu65Block& cpu() { return g_varlo.core.cpu; }
    static uint8_t* memory() { return g_varlo.memory; }
    static uint64_t& passages() { return g_varlo.interp_passages; }
    static int bus_read(uint16_t address) { return varlo_bus_read(address); }
    static void bus_write(uint16_t address, uint8_t value) { varlo_bus_write(address, value); }
    static uint64_t limit(uint64_t target) { return target <= g_varlo.next_nmi ? target : g_varlo.next_nmi; }
    static void fallback_turn() {
        if (g_varlo.core.cpu.cycles >= g_varlo.next_nmi) {
            g_varlo.next_nmi += kNmiPeriod;
            g_varlo.core.cpu65_nmi();
        } else {
            g_varlo.core.cpu65_interpret();
            ++g_varlo.interp_instructions;
        }
    }
    // Below the target at the limit: the NMI is due (the I flag is not looked at).
    static onefn::ExitAction exit_action(uint64_t, bool, uint64_t target, uint64_t& limit) {
        g_varlo.next_nmi += kNmiPeriod;
        limit = VarloOnefnBinding::limit(target);
        return onefn::ExitAction::Interrupt;
    }
    static void single_step() { g_varlo.core.cpu65_interpret(); }
    static void node() {}
};

}  // namespace brisel::varlo65
