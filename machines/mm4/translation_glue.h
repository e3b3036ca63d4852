// What the MM IV's translated firmware calls in the unit: the two stubs of the
// handler-table run-time, the bus, and the node counter that translated code raises at the
// hook PC. The generated mm4_translation.h declares the same names; the unit defines them
// (stubs in run_loop.cpp, bus and counter in machine.cpp) whether or not a translation is
// built in, so that the all-stub table and a translation share one untranslated-PC stub.
#pragma once

#include <cstdint>

#include "cpu65/machine_block.h"

namespace brisel::mm4 {

cpu65::Transfer mm4_untranslated_stub(cpu65::HandlerState& s);
cpu65::Transfer mm4_exit_stub(cpu65::HandlerState& s);
int mm4_bus_read(uint16_t address);
void mm4_bus_write(uint16_t address, uint8_t value);
extern uint64_t& mm4_node_counter;

}  // namespace brisel::mm4
