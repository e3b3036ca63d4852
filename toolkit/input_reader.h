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
    with_nul,  // a line that fits but holds a NUL byte: read to its end, discarded whole
    end,       // end of input or a read error
};

// Reads one line of at most room - 1 characters (its newline, when it had one, kept when
// there is room for it). A longer line is read up to and including its newline and thrown
// away whole, so that no part of it runs as a command; *length (when not null) then gets
// the number of characters it had, and the buffer keeps its first room - 1 characters, for
// the caller to tell which command it was. Every byte counts, a NUL byte too: a line with
// one is as long as all its bytes. A line that fits but holds a NUL byte is with_nul: its
// text up to the NUL is not all that was sent, so it is no command either; *length gets its
// length, and the buffer keeps its bytes, the first NUL after strlen(buffer) characters.
LineRead read_input_line(std::FILE* in, char* buffer, int room, std::size_t* length);

// True when the line's first word is exactly `word` (then the end, a blank or a tab).
bool first_word_is(const char* line, const char* word);

// A line whose first word is exactly "quit" (as the main's dispatch reads it, "quit now"
// too): the readers act on it as on "quit".
bool is_quit_command(const char* line);

// A line read as too long, or holding a NUL byte, is never run, not even in part. Whoever
// sent it hears of it at once: the reader journals discarded_line_notice's text and writes
// it as an "info string". Two commands leave a mark in their place among the lines, which the main reads back with the
// discarded line's length: a "position", so that the main refuses the position rather than
// play the one before it, and a "go", so that the main answers it ("bestmove 0000": its
// limits were never read) rather than leave the sender waiting for a "bestmove" that never
// comes. A received line never begins with a newline (the readers trim it away), so a mark
// cannot be mistaken for one.
constexpr const char* discarded_line_text = "ligne recue de %llu caracteres (plus de %d) : ignoree entiere";
constexpr const char* nul_line_text = "ligne recue de %llu caracteres avec un octet nul (caractere %llu) : ignoree entiere";
// Why the "go" after a "position" discarded for a NUL byte refuses it (the line's length,
// the first NUL's character).
constexpr const char* nul_position_refusal = "ligne de %llu caracteres avec un octet nul (caractere %llu)";

enum class DiscardedCommand : char {
    other = 0,  // leaves no mark
    position = 'p',
    go = 'g',
};

// The command of a discarded line, from its start as read_input_line left it in the buffer:
// its first word, after any white space, exactly "position" or "go".
DiscardedCommand discarded_line_command(const char* start);

// A discarded line: its command, its length and, when it was discarded for a NUL byte
// rather than its length, where the first one is (counting characters from 1).
struct DiscardedMark {
    DiscardedCommand command = DiscardedCommand::other;
    unsigned long long length = 0;
    unsigned long long nul_at = 0;  // 0: discarded as too long
};

// The discarded line read_input_line left in the buffer (start) as `read` (too_long or
// with_nul), of that length.
DiscardedMark discarded_line(const char* start, std::size_t length, LineRead read);

// The reader's journal text for a discarded line (line_room: the reader's longest line);
// the "info string" says the same.
constexpr int discarded_line_notice_room = 128;
void discarded_line_notice(const DiscardedMark& line, int line_room,
                           char (&text)[discarded_line_notice_room]);

constexpr int discarded_line_mark_room = 48;

// Writes the mark standing for a discarded line (of command position or go).
void discarded_line_mark(const DiscardedMark& line, char (&mark)[discarded_line_mark_room]);

// What a mark stands for; command other and length 0 when line is no mark.
DiscardedMark discarded_line_of_mark(const char* line);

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
