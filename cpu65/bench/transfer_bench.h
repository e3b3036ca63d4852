// Measures the cost of passing control from handler to handler.
#pragma once

namespace cpu65::bench {

// Prints the handler transfer rates of the dispatch loop the run-time uses and of plain
// nested calls (what a chain would cost if every transfer were a call), and the emulated
// cycle rate of a loop running as translated handlers under run until.
void print_transfer_figures();

}  // namespace cpu65::bench
