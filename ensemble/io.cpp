// The ensemble's writers: UCI lines to the interface, lines to a machine, journal lines,
// and the clock they all read.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ensemble/ensemble.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace brisel::ensemble {

// The frequency is asked for once and kept. Relaxed order is enough: threads that both find 0
// store the same value, and nothing else depends on it.
double ens_now() {
    static std::atomic<std::int64_t> frequency{0};
    std::int64_t f = frequency.load(std::memory_order_relaxed);
    if (f == 0) {
        f = platform::counter_frequency();
        frequency.store(f, std::memory_order_relaxed);
    }
    return static_cast<double>(platform::counter_now()) / static_cast<double>(f);
}

namespace {

void write_to_stdout(void*, const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void ens_journal_failure_line(void* context, const char* line) {
    // Passed as an argument, not as the format, so a percent sign in the line stays plain text.
    ens_uci_send(*static_cast<Ensemble*>(context), "%s", line);
}

UciSink ens_stdout_sink() {
    UciSink sink;
    sink.write_line = write_to_stdout;
    return sink;
}

void ens_journal(Ensemble& ens, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    ens.journal.journal_write_list(format, args);
    va_end(args);
}

void ens_uci_send(Ensemble& ens, const char* format, ...) {
    char line[2048];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    {
        // The lock covers the write only and is released before the journal call. The journal may
        // report a failure through ens_journal_failure_line, which comes back into this function
        // and takes the lock again.
        platform::LockHold hold(ens.out_lock);
        if (ens.out.write_line != nullptr) ens.out.write_line(ens.out.context, line);
    }
    ens_journal(ens, "> %s", line);
}

void ens_machine_send(MachineEntry& entry, const char* format, ...) {
    // The stream stays null until connect_machine has opened both pipes, so callers may loop over
    // the whole table without testing each entry.
    if (entry.to_machine == nullptr) return;
    char line[16384];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, entry.to_machine);
    std::fputc('\n', entry.to_machine);
    std::fflush(entry.to_machine);
}

}  // namespace brisel::ensemble
