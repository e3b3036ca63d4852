// UCI output lines of a machine unit, with the "bestmove" hold of infinite analysis.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "toolkit/front_end_unit.h"

namespace toolkit {

namespace {

void write_line(FrontEndUnit& unit, const char* line) {
    {
        platform::LockHold hold(unit.output_lock);
        if (unit.streams.machine_out != nullptr) {
            std::fputs(line, unit.streams.machine_out);
            std::fputc('\n', unit.streams.machine_out);
            std::fflush(unit.streams.machine_out);
        }
    }
    unit.journal_write("> %s", line);
}

}  // namespace

void FrontEndUnit::uci_send(const char* format, ...) {
    // In infinite analysis the search may end at any time; its "bestmove" leaves only
    // once "stop" (or "quit", or the end of the input) has arrived.
    const bool bestmove = std::strncmp(format, "bestmove", 8) == 0;
    if (go_infinite_flag.load() != 0 && bestmove) {
        while (stop_or_quit_flag.load() == 0) platform::sleep_ms(5);
        go_infinite_flag.store(0);
    }
    char line[uci_line_room];
    va_list values;
    va_start(values, format);
    std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    write_line(*this, line);
    // Each "bestmove" answers one queued "go" (only this thread counts answers).
    if (std::strncmp(line, "bestmove", 8) == 0 && go_lines_answered.load() < go_lines_queued.load())
        go_lines_answered.fetch_add(1);
}

void FrontEndUnit::reader_send(const char* format, ...) {
    char line[uci_line_room];
    va_list values;
    va_start(values, format);
    std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    write_line(*this, line);
}

}  // namespace toolkit
