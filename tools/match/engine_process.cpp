/*
 * Runs a command with its input on a pipe and its output in a file, and polls that file for whole
 * lines. The constructor starts the command, send() writes to it, and read_line() gathers text in
 * partial_ until a line end arrives; wait_for() is built on read_line(). finish() must come before
 * the output file is closed and removed, and the destructor keeps that order.
 */
#include "tools/match/engine_process.h"

#include <chrono>
#include <thread>

namespace Kelno::Match {

namespace {

std::FILE* open_command(const std::string& command) {
#ifdef _WIN32
    return _popen(command.c_str(), "w");
#else
    return popen(command.c_str(), "w");
#endif
}

void close_command(std::FILE* stream) {
#ifdef _WIN32
    _pclose(stream);
#else
    pclose(stream);
#endif
}

}  // namespace

double seconds_now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

EngineProcess::EngineProcess(const std::string& command, const std::string& output_path)
    : out_path_(output_path) {
    // An old file of this name would otherwise be read as the new program's output before the
    // shell replaces it.
    std::remove(out_path_.c_str());
    in_ = open_command(command + " > \"" + out_path_ + "\" 2>&1");
}

EngineProcess::~EngineProcess() {
    finish();
    if (out_ != nullptr) std::fclose(out_);
    std::remove(out_path_.c_str());
}

void EngineProcess::send(const std::string& line) {
    if (in_ == nullptr) return;
    std::fputs(line.c_str(), in_);
    std::fputc('\n', in_);
    // Without the flush the line could sit in the buffer while the caller waits for an answer.
    std::fflush(in_);
}

bool EngineProcess::read_line(std::string* line, double timeout_s) {
    const double end = seconds_now() + timeout_s;
    char buf[8192];
    for (;;) {
        if (out_ == nullptr) out_ = std::fopen(out_path_.c_str(), "rb");
        const long at = out_ != nullptr ? std::ftell(out_) : 0;
        if (out_ != nullptr && std::fgets(buf, sizeof buf, out_) != nullptr) {
            // A piece without a line end is either longer than the buffer or still being written;
            // it stays in partial_, even across a time-out, and the next read adds to it.
            partial_ += buf;
            if (!partial_.empty() && partial_.back() == '\n') {
                while (!partial_.empty() && (partial_.back() == '\n' || partial_.back() == '\r'))
                    partial_.pop_back();
                *line = partial_;
                partial_.clear();
                return true;
            }
            continue;
        }
        // Some C libraries keep the end of file once seen; a seek makes them read again.
        if (out_ != nullptr) std::fseek(out_, at, SEEK_SET);
        // Checked only when there is nothing to read, so a line already in the file is returned
        // even with a time-out of zero or less.
        if (seconds_now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

bool EngineProcess::wait_for(const std::string& prefix, double timeout_s, std::string* line) {
    const double end = seconds_now() + timeout_s;
    std::string l;
    while (read_line(&l, end - seconds_now())) {
        if (l.rfind(prefix, 0) == 0) {
            if (line != nullptr) *line = l;
            return true;
        }
    }
    return false;
}

void EngineProcess::finish() {
    if (in_ == nullptr) return;
    send("quit");
    // Closing the command stream waits for the program to end, with no time limit. The null
    // pointer set next makes a second call do nothing.
    close_command(in_);
    in_ = nullptr;
}

}  // namespace Kelno::Match
