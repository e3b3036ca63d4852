#include "kelno/engine/debug_log.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "kelno/engine/console.h"
#include "platform/files.h"

namespace kelno {

namespace {

// The last character logged in either direction; a line feed means the next one starts a
// line and gets its direction prefix. Not reset when a new log starts.
int last_logged = '\n';

struct DebugLog {
    std::ofstream file;
    Tie in{std::cin.rdbuf(), file.rdbuf()};
    Tie out{std::cout.rdbuf(), file.rdbuf()};

    void stop() {
        if (!file.is_open()) return;
        std::cout.rdbuf(out.console_buf);
        std::cin.rdbuf(in.console_buf);
        file.close();
    }
};

DebugLog* debug_log_record() {
    static DebugLog* record = [] {
        auto* made = new DebugLog;
        // At exit the console gets its own buffers back before anything is destroyed.
        std::atexit([] { debug_log_record()->stop(); });
        return made;
    }();
    return record;
}

}  // namespace

Tie::int_type Tie::log(int_type c, const char* prefix) {
    if (last_logged == '\n') log_buf->sputn(prefix, 3);
    last_logged = log_buf->sputc(char(c));
    return last_logged;
}

int Tie::sync() {
    log_buf->pubsync();
    return console_buf->pubsync();
}

void Tie::log_line(const std::string& line, const char* prefix) {
    for (const char c : line) log(traits_type::to_int_type(c), prefix);
    log('\n', prefix);
    log_buf->pubsync();
}

Tie::int_type Tie::underflow() { return console_buf->sgetc(); }

Tie::int_type Tie::uflow() {
    const int_type c = console_buf->sbumpc();
    if (traits_type::eq_int_type(c, traits_type::eof())) return c;
    return log(c, ">> ");
}

Tie::int_type Tie::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    console_buf->sputc(char(c));
    return log(c, "<< ");
}

void debug_log_input_line(const std::string& line) {
    DebugLog* record = debug_log_record();
    console_lock_begin();
    if (record->file.is_open()) record->in.log_line(line, ">> ");
    console_lock_end();
}

std::optional<std::string> start_debug_log(const std::string& file_name) {
    DebugLog* record = debug_log_record();
    console_lock_begin();
    struct Release {
        ~Release() { console_lock_end(); }
    } release;
    record->stop();
    if (file_name.empty()) return std::nullopt;
    // A stream's open of a FIFO would wait for a reader for ever: only a regular file is
    // opened (or made) as the log.
    const platform::RegularFileProblem problem = platform::regular_file_problem(file_name.c_str(), "wb");
    if (problem != platform::regular_file_ok)
        return "Unable to open debug log file " + file_name +
               (problem == platform::regular_file_not_regular ? ": it is not a regular file" : "");
    record->file.open(file_name, std::ios::out | std::ios::trunc);
    if (!record->file.is_open()) {
        record->file.clear();
        return "Unable to open debug log file " + file_name;
    }
    std::cin.rdbuf(&record->in);
    std::cout.rdbuf(&record->out);
    return std::nullopt;
}

}  // namespace kelno
