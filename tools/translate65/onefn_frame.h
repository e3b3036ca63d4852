// The one-function run frame: what a unit whose whole run lives in one function (entry,
// dispatch on the PC through a table of label offsets, every translated block, the common
// exit and the interpreter fallback loop, joined by jumps) supplies and what the frame
// gives it. The function body itself is onefn_frame.inc; the translator's "onefn" scheme
// (onefn_writer.h) writes the translated variant around it, and a unit writes the
// fallback-only variant by hand:
//
//   int my_run_until_fallback(uint64_t target) {
//   #define ONEFN_BINDING MyBinding
//   #include "tools/translate65/onefn_frame.inc"
//   }
//
// The binding is a type with static members, all inline (the hot path makes no call it
// cannot inline):
//
//   static cpu65::Cpu65Block& cpu();            the registers between runs
//   static uint8_t* memory();                    the 64 KB address space
//   static uint64_t& passages();                 entries into the fallback loop
//   static int bus_read(uint16_t address);       the bus, for translated I/O accesses
//   static void bus_write(uint16_t address, uint8_t value);
//                                                (cpu().cycles holds the count at the start
//                                                of the accessing instruction, as the
//                                                interpreter would have it)
//   static uint64_t limit(uint64_t target);      the run limit at entry and re-entry: at
//                                                most target, the next interrupt boundary
//   static void fallback_turn();                 one turn of the fallback loop, below the
//                                                target, on cpu(): the interrupt rule, or
//                                                one interpreted instruction (counted)
//   static onefn::ExitAction exit_action(uint64_t cycles, bool i_set, uint64_t target,
//                                        uint64_t& limit);
//                                                the common exit below the target (cycles
//                                                >= limit): what to do, limit updated
//   static void single_step();                   one instruction on cpu() (hook included)
//   static void node();                          the hook PC's count (translated code)
//
// Optional macros before the inclusion:
//   ONEFN_TRANSLATED      the translated variant: then also ONEFN_LOWEST, ONEFN_HIGHEST (the
//                         table's PC range), ONEFN_BITMAP (8,192 bytes), ONEFN_VECTOR (the
//                         interrupt entry taken in line), and the table `onefn_table`
//                         (int32 offsets of the entry labels from the label onefn_base)
//                         declared before the inclusion; the blocks follow it.
//   ONEFN_P_PACKED        P kept as one byte `p` instead of the split holders.
//
// Names the included body defines, which translated blocks use: the locals a, x, y, s,
// pc, cycles, limit, target, m (the memory), the P holders (c_flag, z_value, n_value,
// v_value, p_rest, or p), the labels onefn_dispatch (PC in pc), onefn_exit (PC in pc,
// cycles >= limit), onefn_fallback (PC in pc, registers in the locals), and the macros
// ONEFN_BUS_READ(address), ONEFN_BUS_WRITE(address, value), ONEFN_RULE_READ(m, address)
// and ONEFN_RULE_WRITE(m, address, value), which store the cycle count for the bus before
// the access (onefn_rule_read and onefn_rule_write: the generated run-time rule).
#pragma once

#include <cstdint>

#include "cpu65/arithmetic.h"
#include "cpu65/cpu65_block.h"

namespace onefn {

// What the common exit does below the target.
enum class ExitAction {
    Redispatch,  // the limit moved on (an interrupt boundary passed): continue at the PC
    SingleStep,  // interpret one instruction on the Cpu65Block, then continue
    Interrupt,   // take the interrupt in line through ONEFN_VECTOR, then continue
};

// Interrupt windows: window n covers start(n) <= cycles < end(n), with
// start(n) = (n * period + start_bias) / divisor and end(n) = (n * period + end_bias) / divisor;
// the line is asserted throughout the window and nowhere else (an IRQ masked for the whole
// window is lost).
struct WindowRule {
    uint64_t period;
    uint64_t divisor;
    uint64_t start_bias;
    uint64_t end_bias;
    constexpr uint64_t start(uint64_t n) const { return (n * period + start_bias) / divisor; }
    constexpr uint64_t end(uint64_t n) const { return (n * period + end_bias) / divisor; }
};

// The window rule as a binding's policy, on the window index it is given.
inline uint64_t window_limit(const WindowRule& w, uint64_t window, uint64_t target) {
    const uint64_t s = w.start(window);
    return s < target ? s : target;
}

// One fallback turn below the target: before the window one step; inside it the IRQ when I
// is clear (enter_irq) or one step; past it the next window (no instruction).
template <class Step, class EnterIrq>
inline void window_fallback_turn(const WindowRule& w, uint64_t& window, const cpu65::Cpu65Block& cpu,
                                 Step step, EnterIrq enter_irq) {
    const uint64_t c = cpu.cycles;
    if (c < w.start(window)) {
        step();
    } else if (c < w.end(window)) {
        if (cpu.P & cpu65::kFlagI)
            step();
        else
            enter_irq();
    } else {
        ++window;
    }
}

// The common exit below the target (cycles >= start(window) then): past the window the next
// one and a new limit; inside it a single step while I is set, else the IRQ in line.
inline ExitAction window_exit_action(const WindowRule& w, uint64_t& window, uint64_t cycles, bool i_set,
                                     uint64_t target, uint64_t& limit) {
    if (cycles >= w.end(window)) {
        ++window;
        limit = window_limit(w, window, target);
        return ExitAction::Redispatch;
    }
    return i_set ? ExitAction::SingleStep : ExitAction::Interrupt;
}

// The bit of pc in an entry bitmap (bit pc & 7 of byte pc >> 3).
inline bool entry_bit(const uint8_t* bitmap, uint16_t pc) { return (bitmap[pc >> 3] >> (pc & 7)) & 1u; }

}  // namespace onefn
