/*
 * Sends each line to a replaceable writer or, while none is installed, to standard output; one
 * mutex covers both replacing and writing.
 */
#include "kelno/eval/network_console.h"

#include <iostream>
#include <mutex>

namespace Kelno::Eval::NNUE {
namespace {

std::mutex& console_lock() {
    static std::mutex lock;
    return lock;
}

ConsoleWriter& installed_writer() {
    static ConsoleWriter writer;
    return writer;
}

}  // namespace

void set_console_writer(ConsoleWriter writer) {
    std::lock_guard guard(console_lock());
    installed_writer() = std::move(writer);
}

void write_console_line(std::string_view line) {
    std::lock_guard guard(console_lock());
    if (installed_writer()) {
        // Called with the lock held: the writer must not call this unit again.
        installed_writer()(line);
        return;
    }
    std::cout << line << std::endl;
}

}  // namespace Kelno::Eval::NNUE
