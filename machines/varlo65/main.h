// The Varlo65 C engine: its UCI main on the unit's two streams, and its input reader.
#pragma once

namespace brisel::varlo65 {

// Serves UCI until the end of input. Returns 0.
int varlo_main(int argc, char** argv);

// The reader thread: the toolkit's line handling, with the unit's count of "go" lines and
// of the "go" lines read before the last "stop" (or the end of input).
unsigned varlo_input_reader_thread(void* unit);

// The move budget of a "go" in seconds (the unit's margin 0.03 s and floor 0.02 s).
double varlo_budget(const char* const* args, int arg_count, bool white_to_move);

}  // namespace brisel::varlo65
