// File services beyond the standard library's streams.
#pragma once

#include <cstddef>
#include <cstdio>

namespace platform {

// Appends text[0..length) and a line end ("\n" on POSIX, "\r\n" on Windows) to the file
// at path with one write on a file opened for appending, creating the file when needed.
// Only a regular file is written; the open never waits (a FIFO without a reader, a device),
// and what is not a regular file gets nothing.
// Lines appended this way by several threads never mix within a line. Safe to call from
// the crash handler. Returns 1 when the whole line was written, 0 otherwise.
int append_line_to_file(const char* path, const char* text, std::size_t length);

// Why open_regular_file gave no stream.
enum RegularFileProblem {
    regular_file_ok = 0,
    regular_file_unopenable = 1,  // missing, unreadable, or the open failed otherwise
    regular_file_not_regular = 2, // a FIFO, a device, a socket or a folder
};

// Opens path as a standard stream in mode "rb", "wb" or "ab" (a "+" is not taken), only
// when it is a regular file. The open never waits: a FIFO without a writer or a reader, a
// device or a folder is refused with regular_file_not_regular and nothing is read from or
// written to it. "wb" and "ab" create the file when it does not exist. Returns the stream
// (close it with std::fclose) or nullptr with *problem set (problem may be null).
std::FILE* open_regular_file(const char* path, const char* mode, RegularFileProblem* problem);

// What open_regular_file finds at path in mode, its stream closed again at once: for code
// that then opens the file with a stream of its own (a C++ stream).
inline RegularFileProblem regular_file_problem(const char* path, const char* mode) {
    RegularFileProblem problem = regular_file_ok;
    if (std::FILE* file = open_regular_file(path, mode, &problem)) std::fclose(file);
    return problem;
}

}  // namespace platform
