// Anonymous pipes wrapped as text streams: how the ensemble talks to each machine.
#pragma once

#include <cstdio>

namespace platform {

// Creates one anonymous pipe with room for about pipe_bytes bytes and wraps its two ends
// as text streams: *read_end for reading ("r"), *write_end for writing ("w"). Returns 1
// on success; on failure both are set to null and 0 is returned. Closing both streams
// with fclose releases the pipe; closing the write end makes the reader see end of input.
int open_pipe(std::FILE** read_end, std::FILE** write_end, unsigned pipe_bytes = 65536);

}  // namespace platform
