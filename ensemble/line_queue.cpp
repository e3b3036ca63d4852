#include "ensemble/line_queue.h"

#include <cstring>

namespace brisel::ensemble {

void LineQueue::reset() {
    platform::LockHold hold(lock);
    read = 0;
    write = 0;
}

bool LineQueue::try_push(const char* line) {
    platform::LockHold hold(lock);
    int next = (write + 1) % kSlots;
    if (next == read) return false;
    char* slot = lines[write];
    std::size_t n = std::strlen(line);
    if (n > kLineRoom - 1) n = kLineRoom - 1;
    std::memcpy(slot, line, n);
    slot[n] = '\0';
    write = next;
    return true;
}

bool LineQueue::pop(char* out) {
    platform::LockHold hold(lock);
    if (read == write) return false;
    std::memcpy(out, lines[read], std::strlen(lines[read]) + 1);
    read = (read + 1) % kSlots;
    return true;
}

bool LineQueue::empty() {
    platform::LockHold hold(lock);
    return read == write;
}

bool push_line(LineQueue& queue, const char* line, FullQueue when_full) {
    while (!queue.try_push(line)) {
        if (when_full == FullQueue::drop) return false;
        platform::sleep_ms(1);
    }
    return true;
}

}  // namespace brisel::ensemble
