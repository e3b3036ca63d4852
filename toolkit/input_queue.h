// A unit's queue of received UCI lines: a ring of 256 slots of 8,192 bytes, guarded by a
// lock and counted by a semaphore. The unit's reader thread pushes, its main thread takes.
#pragma once

#include <cstdint>

#include "platform/threads.h"

namespace toolkit {

constexpr int input_queue_slots = 256;
constexpr int input_line_room = 8192;  // up to 8,191 characters and the terminator

struct InputQueue {
    platform::Semaphore semaphore{0, 0x100000};  // one count per line pushed and not taken
    platform::Lock lock;                         // guards the indexes, the count and the slots
    std::int32_t write_index = 0;                // slot the next push fills
    std::int32_t read_index = 0;                 // slot the next take empties
    std::int32_t unread = 0;                     // lines pushed and not yet taken
    char lines[input_queue_slots][input_line_room] = {};

    // Copies at most 8,191 bytes of text into the next slot and counts it. Returns 1; a
    // full ring (256 unread lines) is never overwritten: the push is refused with 0.
    int try_push(const char* text);

    // Waits without a time limit for a line, then copies the oldest one into line.
    void take(char line[input_line_room]);

    // The same with a time limit: 1 when a line was taken, 0 on time-out.
    int take_within(char line[input_line_room], int milliseconds);

  private:
    void copy_oldest(char line[input_line_room]);
};

}  // namespace toolkit
