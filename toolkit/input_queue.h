// A unit's queue of received UCI lines: a ring of 256 slots of 8,192 bytes, guarded by a
// lock and counted by a semaphore. The unit's reader thread pushes, its main thread takes.
//
// Lines that arrive while the ring is full are never lost: they wait, in order, in a
// backlog beside the ring (LineBacklog), which refills the ring as the main takes lines.
// Only a backlog that has reached its generous bound refuses a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/threads.h"

namespace toolkit {

constexpr int input_queue_slots = 256;
constexpr int input_line_room = 8192;  // up to 8,191 characters and the terminator

// The overflow of a fixed ring of lines: first in, first out, bounded by a count of lines
// and of bytes. Not locked: the ring that owns it calls it under its own lock.
class LineBacklog {
  public:
    static constexpr std::size_t max_lines = 65536;
    static constexpr std::size_t max_bytes = std::size_t{64} << 20;

    // Keeps a copy of at most room - 1 bytes of text. False when the bound is reached.
    bool hold(const char* text, std::size_t room);
    bool empty() const { return lines_.empty(); }
    std::size_t size() const { return lines_.size(); }
    // Copies the oldest line, terminated, into out (room bytes; the line always fits, as
    // hold cut it to the same room) and removes it.
    void take_oldest(char* out, std::size_t room);
    void clear() {
        lines_.clear();
        bytes_ = 0;
    }

  private:
    std::deque<std::string> lines_;
    std::size_t bytes_ = 0;
};

struct InputQueue {
    platform::Semaphore semaphore{0, 0x100000};  // one count per line pushed and not taken
    platform::Lock lock;                         // guards the indexes, the count and the slots
    std::int32_t write_index = 0;                // slot the next push fills
    std::int32_t read_index = 0;                 // slot the next take empties
    std::int32_t unread = 0;                     // lines in the ring, pushed and not yet taken
    char lines[input_queue_slots][input_line_room] = {};
    LineBacklog backlog;  // lines pushed while the ring was full, in order after the ring's

    // Copies at most 8,191 bytes of text into the next slot, or into the backlog while the
    // ring is full (256 unread lines) or the backlog still holds lines, and counts it.
    // Returns 1; 0 only when the backlog is at its bound (the line is then not kept).
    int try_push(const char* text);

    // Waits without a time limit for a line, then copies the oldest one into line.
    void take(char line[input_line_room]);

    // The same with a time limit: 1 when a line was taken, 0 on time-out.
    int take_within(char line[input_line_room], int milliseconds);

  private:
    void copy_oldest(char line[input_line_room]);
};

}  // namespace toolkit
