// Splitting a command line into tokens at blanks and tabs, in place.
#pragma once

namespace brisel::machines {

// Writes pointers to at most `room` tokens of `line` (which it cuts with zero bytes) and
// returns their number; the rest of a longer line is left out and *dropped (when not
// null) says how many tokens were.
int split_tokens(char* line, char** tokens, int room, int* dropped = nullptr);

}  // namespace brisel::machines
