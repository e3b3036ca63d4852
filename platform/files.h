// File services beyond the standard library's streams.
#pragma once

#include <cstddef>

namespace platform {

// Appends text[0..length) and a line end ("\n" on POSIX, "\r\n" on Windows) to the file
// at path with one write on a file opened for appending, creating the file when needed.
// Only a regular file is written; the open never waits (a FIFO without a reader, a device),
// and what is not a regular file gets nothing.
// Lines appended this way by several threads never mix within a line. Safe to call from
// the crash handler. Returns 1 when the whole line was written, 0 otherwise.
int append_line_to_file(const char* path, const char* text, std::size_t length);

}  // namespace platform
