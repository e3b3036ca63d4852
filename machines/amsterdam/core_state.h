// The core-state route of the translated firmware: the instructions that need the processor
// core's own state (the status register with its stack-pointer bank, the exceptions, the
// interrupt check after a status-register write) are performed here on the core's state,
// after the chunk has stored its locals there and made the core's previous PC, instruction
// register and PC those of the instruction. Results and cycle counts are those of ams_step
// performing the same instruction; memory is reached by the translated code's paths.
#pragma once

#include <cstdint>

namespace brisel::amsterdam {

// The divide-by-zero exception of the division in the instruction register, PC past it:
// the frame holds that PC, and the division costs the exception's 38 cycles in all.
void ams_xlate_zero_divide();
// The privilege violation of the instruction in the instruction register, at the previous
// PC (which the frame holds); it costs the exception's 34 cycles in all.
void ams_xlate_privilege_trap();
// The interrupt exception of a level 0-7, through the acknowledge.
void ams_xlate_interrupt(uint32_t level);
// Leaves the STOP state and, unless the processor is halted, takes the interrupt.
void ams_xlate_check_interrupts(uint32_t level);

// The status register composed from the core's flags, in the 68000's layout.
uint32_t ams_xlate_status_register();
// Writes the status register (the bits the processor implements) and passes A7 through the
// stack-pointer bank, which switches it when S or M changes. Takes no interrupt.
void ams_xlate_set_status_register(uint32_t value);

// DIVU.W of the instruction register's data register by a 16-bit divisor already read: the
// quotient and remainder, V alone on an overflow, the exception for a zero divisor.
void ams_xlate_divu(uint32_t divisor);
// RTE, and ANDI, ORI and EORI #imm,SR, with PC past the opcode: the privilege check, the
// write, then the interrupt check that follows every status-register write.
void ams_xlate_status_write();

}  // namespace brisel::amsterdam
