// The pieces of an input reader thread that the units' reader and the ensemble's reader
// of standard input share: reading one whole line, and the wait after "quit".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace toolkit {

enum class LineRead {
    line,      // a line (its newline, when it had one, still in the buffer)
    too_long,  // a line longer than the buffer: read to its end and discarded whole
    end,       // end of input or a read error
};

// Reads one line of at most room - 1 characters, newline included. A longer line is read
// up to and including its newline and thrown away whole, so that no part of it runs as a
// command; *length (when not null) then gets the number of characters it had, and the
// buffer keeps its first room - 1 characters, for the caller to tell which command it was.
LineRead read_input_line(std::FILE* in, char* buffer, int room, std::size_t* length);

// A "position" line discarded as too long must not leave the reader's main playing the
// position before it: the reader queues a mark in the line's place, which the main reads
// back as the discarded line's length and refuses the position with. A received line
// never begins with a newline (the readers trim it away), so the mark cannot be mistaken
// for one.
constexpr int discarded_position_mark_room = 32;

// True when the start of a discarded line, as read_input_line left it in the buffer, is a
// "position" command (its first word, after any white space, is exactly "position").
bool discarded_line_is_position(const char* start);

// Writes the mark standing for a discarded "position" line of length characters.
void discarded_position_mark(std::size_t length, char (&mark)[discarded_position_mark_room]);

// The length a mark carries; 0 when line is no mark.
unsigned long long discarded_position_length(const char* line);

// How long the main thread may go without taking a line once "quit" is queued behind the
// lines before it (a running search has been told to stop).
constexpr int quit_grace_ms = 1000;

// Waits after "quit" was queued as the quit_line-th line the main will take (counting
// from 1). Returns true as soon as the main has taken it (the main ends the process, or
// returns from its loop after joining the reader, which then just ends); false once the
// main has taken no line for quit_grace_ms, counted only while *busy (when given) is 0:
// a busy main is doing bounded work of its own (the ensemble's start of its machines,
// which has deadlines of its own). On false the caller ends the process.
bool wait_for_main_after_quit(const std::atomic<std::int64_t>& lines_taken, std::int64_t quit_line,
                              const std::atomic<std::int32_t>* busy);

}  // namespace toolkit
