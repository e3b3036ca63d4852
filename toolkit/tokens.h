// Splitting a command line into tokens, in place: the one splitter of the machine units and
// the ensemble.
#pragma once

namespace toolkit {

// Writes pointers to at most `room` tokens of `line` (which it cuts with zero bytes at the
// separators; runs of separators count as one, separators at the ends give no empty token)
// and returns their number. The rest of a longer line is left uncut and *dropped (when not
// null) says how many tokens it holds.
int split_tokens(char* line, char** tokens, int room, int* dropped = nullptr, const char* separators = " \t");

}  // namespace toolkit
