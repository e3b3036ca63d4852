#include "kelno/engine/console.h"

#include <cstddef>
#include <iostream>
#include <mutex>

namespace kelno {

namespace {

// Made on first use and never destroyed, so that a search thread still writing while
// the process ends never meets a destroyed lock.
std::mutex& console_mutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

}  // namespace

std::ostream& console_sync(std::ostream& out, ConsoleSyncOp op) {
    if (op == ConsoleSyncOp::take)
        console_mutex().lock();
    else if (op == ConsoleSyncOp::release)
        console_mutex().unlock();
    return out;
}

void console_lock_begin() { console_mutex().lock(); }
void console_lock_end() { console_mutex().unlock(); }

void console_write_line(const char* text, std::size_t length) {
    std::lock_guard<std::mutex> hold(console_mutex());
    std::cout.write(text, std::streamsize(length));
    std::cout << std::endl;
}

}  // namespace kelno
