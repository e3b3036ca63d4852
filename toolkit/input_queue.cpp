// The ring of input lines.
#include "toolkit/input_queue.h"

#include <cstring>

namespace toolkit {

int InputQueue::try_push(const char* text) {
    {
        platform::LockHold hold(lock);
        if (unread >= input_queue_slots) return 0;
        char* slot = lines[write_index];
        std::strncpy(slot, text, input_line_room - 1);
        slot[input_line_room - 1] = '\0';
        write_index = (write_index + 1) % input_queue_slots;
        ++unread;
    }
    semaphore.release();
    return 1;
}

void InputQueue::copy_oldest(char line[input_line_room]) {
    platform::LockHold hold(lock);
    std::memcpy(line, lines[read_index], std::strlen(lines[read_index]) + 1);
    read_index = (read_index + 1) % input_queue_slots;
    --unread;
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
