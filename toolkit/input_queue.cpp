// The ring of input lines and its backlog.
#include "toolkit/input_queue.h"

#include <cstring>

namespace toolkit {

bool LineBacklog::hold(const char* text, std::size_t room) {
    std::size_t length = std::strlen(text);
    if (length > room - 1) length = room - 1;
    if (lines_.size() >= max_lines || bytes_ + length > max_bytes) return false;
    lines_.emplace_back(text, length);
    bytes_ += length;
    return true;
}

void LineBacklog::take_oldest(char* out, std::size_t room) {
    const std::string& oldest = lines_.front();
    std::size_t length = oldest.size() < room ? oldest.size() : room - 1;
    std::memcpy(out, oldest.data(), length);
    out[length] = '\0';
    // Counted off before the pop, which destroys the string that oldest refers to.
    bytes_ -= oldest.size();
    lines_.pop_front();
}

int InputQueue::try_push(const char* text) {
    {
        platform::LockHold hold(lock);
        if (unread >= input_queue_slots || !backlog.empty()) {
            if (!backlog.hold(text, input_line_room)) return 0;
        } else {
            char* slot = lines[write_index];
            std::strncpy(slot, text, input_line_room - 1);
            // strncpy adds no terminator when text has 8,191 characters or more.
            slot[input_line_room - 1] = '\0';
            write_index = (write_index + 1) % input_queue_slots;
            ++unread;
        }
    }
    // Also counts a line put in the backlog; a refused line has returned before this, so each
    // count stands for one stored line.
    semaphore.release();
    return 1;
}

// Has no test for an empty ring: the caller must first have taken a semaphore count.
void InputQueue::copy_oldest(char line[input_line_room]) {
    platform::LockHold hold(lock);
    std::memcpy(line, lines[read_index], std::strlen(lines[read_index]) + 1);
    read_index = (read_index + 1) % input_queue_slots;
    --unread;
    // When the ring was full both indexes were equal, so the refill lands in the slot just
    // emptied: with both at 5, slot 5 is reused and both become 6.
    if (!backlog.empty()) {
        backlog.take_oldest(lines[write_index], input_line_room);
        write_index = (write_index + 1) % input_queue_slots;
        ++unread;
    }
}

void InputQueue::take(char line[input_line_room]) {
    semaphore.wait();
    copy_oldest(line);
}

int InputQueue::take_within(char line[input_line_room], int milliseconds) {
    if (!semaphore.wait_for(milliseconds)) return 0;
    copy_oldest(line);
    return 1;
}

}  // namespace toolkit
