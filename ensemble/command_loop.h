#pragma once
// The ensemble's command loop: the dispatch of each received command (command_loop.cpp),
// the standard-input reader and the process start (process_start.cpp).
#include <cstdio>

#include "ensemble/ensemble.h"

namespace brisel::ensemble {

// Handles one received line (already trimmed): journals it, cuts it into words and
// dispatches on the first. Returns true when the line is "quit" (the caller ends).
bool ens_handle_line(Ensemble& ens, const char* line);

// The standard-input reader's treatment of one line read: a line whose first word is
// "stop" sets the stop flag; one whose first word is "quit" stops a running move, sets the
// quit flag (no further search is begun), is queued and, should the command loop not reach
// it, ends the process after about a second; "isready" during a move is answered at once;
// everything else (and "stop") is queued.
void ens_stdin_line(Ensemble& ens, char* line);

// The standard-input reader's loop on a stream, up to its end (then "quit" is queued).
void ens_stdin_read(Ensemble& ens, std::FILE* in);

// Process start: paths, journal, target from BRISEL_CIBLE, unbuffered output, the
// standard-input reader, then the command loop for ever.
[[noreturn]] void ens_main(Ensemble& ens);

}  // namespace brisel::ensemble
