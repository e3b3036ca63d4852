#pragma once
// A ring of text lines between one reader thread (the producer) and the ensemble's main
// thread (the consumer): one per machine for its output, and one for standard input.
#include <cstdint>

#include "platform/threads.h"
#include "toolkit/input_queue.h"

namespace brisel::ensemble {

struct LineQueue {
    static constexpr int kSlots = 512;
    static constexpr int kLineRoom = 8192;  // a slot holds at most 8,191 characters

    char lines[kSlots][kLineRoom];
    std::int32_t read = 0;   // slot of the oldest unread line
    std::int32_t write = 0;  // slot the next line goes into
    platform::Lock lock;
    toolkit::LineBacklog backlog;  // lines held while the ring was full, after the ring's

    // Both indexes to 0 (the queue is empty).
    void reset();
    // Copies at most 8,191 characters of line into the next slot. Returns false, leaving
    // the queue unchanged, when 511 lines are unread (the ring is full) or lines are held.
    bool try_push(const char* line);
    // The same, but a line that finds the ring full (or lines already held) is held in
    // the backlog, in order. False only when the backlog is at its bound.
    bool push_or_hold(const char* line);
    // Copies the oldest line into out (room kLineRoom) and returns true; false when empty.
    // A held line moves into the ring in its place.
    bool pop(char* out);
    // True when no line is unread.
    bool empty();
};

// What a reader does when its queue is full: a machine's reader waits until the main
// thread makes room (the machine then waits on its pipe, nothing is lost); the standard
// input reader cannot wait, as it must go on seeing "stop" and "quit", so it has the line
// held in the queue's backlog.
enum class FullQueue { wait, hold };

// Pushes line, waiting 1 ms at a time for room under FullQueue::wait. Returns false when
// the line could not be held (the backlog is at its bound).
bool push_line(LineQueue& queue, const char* line, FullQueue when_full);

}  // namespace brisel::ensemble
