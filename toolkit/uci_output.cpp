// UCI output lines of a machine unit, with the "bestmove" hold of infinite analysis.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "toolkit/front_end_unit.h"

namespace toolkit {

void FrontEndUnit::uci_send(const char* format, ...) {
    // In infinite analysis the search may end at any time; its "bestmove" leaves only
    // once "stop" (or "quit", or the end of the input) has arrived.
    if (go_infinite_flag.load() != 0 && std::strncmp(format, "bestmove", 8) == 0) {
        while (stop_or_quit_flag.load() == 0) platform::sleep_ms(5);
        go_infinite_flag.store(0);
    }
    char line[uci_line_room];
    va_list values;
    va_start(values, format);
    std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    if (streams.machine_out != nullptr) {
        std::fputs(line, streams.machine_out);
        std::fputc('\n', streams.machine_out);
        std::fflush(streams.machine_out);
    }
    journal_write("> %s", line);
}

}  // namespace toolkit
