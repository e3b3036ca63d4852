// What the Victoria's translated firmware calls in the unit: the two stubs of the
// handler-table run-time, the bus, and the node counter that translated code bumps at the
// hook PC. The generated vic_translation.h declares the same names; the unit defines them
// (stubs in run_loop.cpp, bus and counter in machine.cpp) whether or not a translation is
// built in, so that the all-stub table and a translation share one untranslated-PC stub.
#pragma once

#include <cstdint>

#include "cpu65/machine_block.h"

namespace brisel::victoria {

cpu65::Transfer vic_untranslated_stub(cpu65::HandlerState& s);
cpu65::Transfer vic_exit_stub(cpu65::HandlerState& s);
int vic_bus_read(uint16_t address);
void vic_bus_write(uint16_t address, uint8_t value);
extern uint64_t& vic_node_counter;

}  // namespace brisel::victoria
