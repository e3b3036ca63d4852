// The run-time around the 68000 core: machine time handed out in slices of 240,000 cycles
// (20 ms at 12 MHz), IRQ 5 raised once per slice, interrupts taken at slice starts (and by
// the status-register instructions themselves), one interpreted instruction with the
// machine's additions (coverage map, node counter, exact division and bit-operation costs),
// and the corrections of the core's cost table.
#pragma once

#include <cstdint>

#include "cpu68k/core.h"

namespace brisel::amsterdam {

inline constexpr uint64_t kClockHz = 12000000;
inline constexpr int32_t kSliceCycles = 240000;
inline constexpr uint32_t kNodePc = 0x3F02;  // the firmware counts one node per pass here
inline constexpr uint32_t kCoverageBytes = 65536;

struct AmsRunState {
    uint64_t cycles_granted;     // whole slices handed out since power-on
    uint32_t irq5_raised;        // 1 from the boundary that raised IRQ 5 until its acknowledge
    uint32_t in_instruction;     // 1 while an instruction runs whose table cost is still to come
    uint64_t node_counter;       // executions of the instruction at kNodePc
    uint32_t interpreted_count;  // instructions run by ams_interpret_one
    uint8_t* coverage_map;       // kCoverageBytes or null; byte pc / 2 set when pc is interpreted
};

extern AmsRunState ams_run;
extern cpu68k::M68kCore ams_cpu;

// Cycles executed since power-on.
inline uint64_t ams_cycles_executed() {
    return ams_run.cycles_granted - static_cast<int64_t>(ams_cpu.cycles_remaining);
}
inline double ams_machine_seconds() { return static_cast<double>(ams_cycles_executed()) / kClockHz; }

// The processor at power-on: core tables, bus callbacks, the 68000, the cost corrections,
// reset, SR 0x2700; then cycles_granted 240,000 and 239,966 cycles left (the reset costs
// nothing), irq5_raised 0. RAM and the ports are the caller's.
void ams_processor_power_on();

// Sets the corrected costs in the core's 68000 cost table (absolute values: applying them
// twice changes nothing).
void ams_apply_cycle_corrections();

void ams_run_slices(int count);
void ams_slice_boundary();
// The check at a slice start: a pending non-maskable request, else a level above the mask.
// Returns 0 when the processor is halted and the slice is forfeited.
int ams_slice_interrupt_check();
void ams_interrupt(uint32_t level);
// One single step outside the slice loop, as the start jitter takes them: the slice boundary
// when the slice is used up, the interrupt check, then one instruction (4 idle cycles while
// the processor is stopped or halted).
void ams_single_step();
void ams_step();
void ams_interpret_one();
void ams_div_timing(uint32_t pc, uint32_t opcode);

// Exact cost of a division whose table cost is charged too (the correction is 140 - E for
// DIVU and 158 - E for DIVS): E for a dividend and a non-zero 16-bit divisor.
uint32_t ams_divu_cycles(uint32_t dividend, uint32_t divisor);
uint32_t ams_divs_cycles(uint32_t dividend, uint32_t divisor);

// The dispatcher of the translated firmware (dispatch.cpp): runs the slice's cycles.
void ams_run_translated();

}  // namespace brisel::amsterdam
