// What the Corona's translated firmware calls in the unit: the two stubs of the handler-table
// run-time, the bus, and the node counter that translated code bumps at the hook PC of bank
// 0. The generated cor_translation.h declares the same names; the unit defines them (stubs
// in run_loop.cpp, bus and counter in machine.cpp) whether or not a translation is built
// in, so that the all-stub tables and a translation share one untranslated-PC stub.
#pragma once

#include <cstdint>

#include "cpu65/machine_block.h"

namespace brisel::corona {

using CorState = cpu65::HandlerStateT<cpu65::MachineBlockTwoBanks>;
using CorTransfer = cpu65::HandlerTransfer<cpu65::MachineBlockTwoBanks>;
using CorHandler = cpu65::HandlerFnT<cpu65::MachineBlockTwoBanks>;

CorTransfer cor_untranslated_stub(CorState& s);
CorTransfer cor_exit_stub(CorState& s);
int cor_bus_read(uint16_t address);
void cor_bus_write(uint16_t address, uint8_t value);
extern uint64_t& cor_node_counter;

}  // namespace brisel::corona
