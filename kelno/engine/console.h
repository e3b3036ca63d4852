// The one console lock of the process: every console line the engine writes itself is
// written whole while it is held, so lines of the loop and of the search never mix.
#pragma once

#include <cstddef>
#include <iosfwd>

namespace kelno {

enum class ConsoleSyncOp { take = 0, release = 1 };

// Takes or releases the console lock; returns the stream so that a writer can chain:
//   out << console_sync_take << ... << std::endl << console_sync_release
std::ostream& console_sync(std::ostream& out, ConsoleSyncOp op);

// The same take and release without a stream, for a block of several lines.
void console_lock_begin();
void console_lock_end();

// Manipulators for the stream form.
inline std::ostream& console_sync_take(std::ostream& out) { return console_sync(out, ConsoleSyncOp::take); }
inline std::ostream& console_sync_release(std::ostream& out) {
    return console_sync(out, ConsoleSyncOp::release);
}

// Writes text, a line end and a flush to standard output under the console lock.
void console_write_line(const char* text, std::size_t length);

}  // namespace kelno
