/*
 * Passes text lines between threads through a fixed ring, with a backlog behind it for a producer
 * that must not wait. Each method takes the lock for its whole work. Lines enter the ring directly
 * only while the backlog is empty, and each pop refills the ring from it, so order is kept and the
 * ring stays full as long as lines are held.
 */
#include "ensemble/line_queue.h"

#include <cstring>

namespace brisel::ensemble {

void LineQueue::reset() {
    platform::LockHold hold(lock);
    read = 0;
    write = 0;
    backlog.clear();
}

namespace {

// Under the lock: copies the line into the next slot when the ring has room.
bool push_into_ring(LineQueue& q, const char* line) {
    // One slot always stays free, since equal indexes mean empty. With read at 0 and write at 511,
    // next is 0 and the ring counts as full.
    int next = (q.write + 1) % LineQueue::kSlots;
    if (next == q.read) return false;
    char* slot = q.lines[q.write];
    std::size_t n = std::strlen(line);
    if (n > LineQueue::kLineRoom - 1) n = LineQueue::kLineRoom - 1;
    std::memcpy(slot, line, n);
    slot[n] = '\0';
    q.write = next;
    return true;
}

}  // namespace

bool LineQueue::try_push(const char* line) {
    platform::LockHold hold(lock);
    if (!backlog.empty()) return false;
    return push_into_ring(*this, line);
}

bool LineQueue::push_or_hold(const char* line) {
    platform::LockHold hold(lock);
    if (backlog.empty() && push_into_ring(*this, line)) return true;
    return backlog.hold(line, kLineRoom);
}

bool LineQueue::pop(char* out) {
    platform::LockHold hold(lock);
    if (read == write) return false;
    std::memcpy(out, lines[read], std::strlen(lines[read]) + 1);
    read = (read + 1) % kSlots;
    // The pop has just made room. With read 0 and write 511, read becomes 1, the held line goes
    // into slot 511 and write wraps to 0.
    if (!backlog.empty()) {
        backlog.take_oldest(lines[write], kLineRoom);
        write = (write + 1) % kSlots;
    }
    return true;
}

bool LineQueue::empty() {
    platform::LockHold hold(lock);
    return read == write;
}

bool push_line(LineQueue& queue, const char* line, FullQueue when_full) {
    if (when_full == FullQueue::hold) return queue.push_or_hold(line);
    while (!queue.try_push(line)) platform::sleep_ms(1);
    return true;
}

}  // namespace brisel::ensemble
