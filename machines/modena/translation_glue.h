// What the Modena's translated firmware calls in the unit: the two stubs of the
// handler-table run-time, the bus, and the node counter that translated code raises at the
// hook PC. The generated mod_translation.h declares the same names; the unit defines them
// (stubs in run_loop.cpp, bus and counter in machine.cpp) whether or not a translation is
// built in.
#pragma once

#include <cstdint>

#include "cpu65/machine_block.h"

namespace brisel::modena {

cpu65::Transfer mod_untranslated_stub(cpu65::HandlerState& s);
cpu65::Transfer mod_exit_stub(cpu65::HandlerState& s);
int mod_bus_read(uint16_t address);
void mod_bus_write(uint16_t address, uint8_t value);
extern uint64_t& mod_node_counter;

}  // namespace brisel::modena
