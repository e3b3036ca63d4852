// The ensemble's writers: UCI lines to the interface, lines to a machine, journal lines,
// and the clock they all read.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ensemble/ensemble.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"

namespace brisel::ensemble {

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

void vjournal(const Ensemble& ens, const char* format, std::va_list args) {
    if (ens.ens_journal_path[0] == '\0') return;
    char line[2048];
    int hour = 0, minute = 0, second = 0;
    platform::local_time(&hour, &minute, &second);
    int prefix = std::snprintf(line, sizeof line, "%02d:%02d:%02d ", hour, minute, second);
    if (prefix < 0) return;
    // Time stamp and text together at most 2,046 characters: the text is cut there.
    std::vsnprintf(line + prefix, sizeof line - 1 - static_cast<std::size_t>(prefix), format, args);
    platform::append_line_to_file(ens.ens_journal_path, line, std::strlen(line));
}

}  // namespace

UciSink ens_stdout_sink() {
    UciSink sink;
    sink.write_line = write_to_stdout;
    return sink;
}

void ens_journal(const Ensemble& ens, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vjournal(ens, format, args);
    va_end(args);
}

void ens_uci_send(Ensemble& ens, const char* format, ...) {
    char line[2048];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (ens.out.write_line != nullptr) ens.out.write_line(ens.out.context, line);
    ens_journal(ens, "> %s", line);
}

void ens_machine_send(MachineEntry& entry, const char* format, ...) {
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
