// The handlers quit_process runs before the process ends; back-end neutral.
#include <atomic>

#include "platform/process.h"

namespace platform {
namespace {

constexpr int kMaxQuitHandlers = 8;
std::atomic<void (*)()> quit_handlers[kMaxQuitHandlers];
std::atomic<int> quit_handler_count{0};
std::atomic<bool> quit_handlers_ran{false};

}  // namespace

int on_quit(void (*handler)()) {
    // Threads registering at once get different slots. Refused calls count too: after nine calls
    // the counter is 9, so the loop in run_quit_handlers also checks kMaxQuitHandlers.
    const int slot = quit_handler_count.fetch_add(1);
    if (slot >= kMaxQuitHandlers) return 0;
    quit_handlers[slot].store(handler);
    return 1;
}

void run_quit_handlers() {
    if (quit_handlers_ran.exchange(true)) return;
    const int count = quit_handler_count.load();
    for (int i = 0; i < count && i < kMaxQuitHandlers; ++i) {
        void (*handler)() = quit_handlers[i].load();
        // A slot is counted before its handler is stored, so it may still be null here.
        if (handler != nullptr) handler();
    }
}

}  // namespace platform
