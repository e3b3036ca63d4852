/*
 * Runs a program through the shell and talks to it with lines of text. Commands go down the pipe
 * in_, the shell sends the program's output to the file out_path_, and read_line polls that file
 * as it grows; wait_for and ping are built on read_line. A caller constructs, sends and reads,
 * then calls finish or leaves that to the destructor. The functions at the end work on times the
 * caller has collected and share no state with the process.
 */
#include "platform/tests/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "platform/threads.h"

namespace platform::testing {

namespace {

std::FILE* open_command(const std::string& command) {
#ifdef _WIN32
    return _popen(command.c_str(), "w");
#else
    return popen(command.c_str(), "w");
#endif
}

int close_command(std::FILE* stream) {
#ifdef _WIN32
    return _pclose(stream);
#else
    int status = pclose(stream);
    // A wait status whose low seven bits are zero means a normal exit, with the code in the next
    // byte: 0x0300 gives 3. A death by signal, or the -1 of a failed pclose, is returned as it
    // came.
    return status >= 0 && (status & 0x7f) == 0 ? (status >> 8) & 0xff : status;
#endif
}

std::string native_separators(std::string path) {
#ifdef _WIN32
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

}  // namespace

double seconds_now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

std::string executable_beside_test(const std::string& relative) {
    char exe[1100];
    platform::executable_path(exe, sizeof exe);
    std::string folder = exe;
    // The separator stays in the folder: "/a/b/tests" gives "/a/b/". With no separator, npos + 1
    // wraps to 0 and the folder is empty.
    folder = folder.substr(0, folder.find_last_of("/\\") + 1);
#ifdef _WIN32
    return native_separators(folder + relative + ".exe");
#else
    return folder + relative;
#endif
}

std::string scratch_path(const std::string& prefix, const std::string& name) {
    std::string dir = ::testing::TempDir();
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    // The process id keeps test programs running at the same time apart; within one process the
    // same prefix and name give the same path again.
    return native_separators(dir + prefix + "_" + std::to_string(platform::process_id()) + "_" + name);
}

ChildProcess::ChildProcess(const std::string& name, const std::string& command, bool merge_stderr)
    : ChildProcess(command, OutputFile{scratch_path("e2e", name + ".out")}, merge_stderr) {}

ChildProcess::ChildProcess(const std::string& command, const OutputFile& output, bool merge_stderr)
    : out_path_(output.path) {
#if defined(SIGPIPE)
    // A line sent to a program that has already ended (it read "quit", or failed) must
    // fail the write, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // A file left by an earlier run must go first, or read_line could take its old lines for
    // answers before the shell has replaced it.
    std::remove(out_path_.c_str());
    // The order of the redirections matters: 2>&1 sends errors to where standard output points by
    // then, which is the file.
    in_ = open_command(command + " > " + out_path_ + (merge_stderr ? " 2>&1" : ""));
}

ChildProcess::~ChildProcess() {
    // finish sets in_ to null, so a program already finished is not sent "quit" or waited for
    // again.
    if (in_ != nullptr) {
        send("quit");
        finish();
    }
    // Closed before the removal, since Windows does not delete a file that this C stream still
    // holds open.
    if (out_ != nullptr) std::fclose(out_);
    std::remove(out_path_.c_str());
}

void ChildProcess::send(const std::string& line) { send_raw(line + "\n"); }

void ChildProcess::send_raw(const std::string& text) {
    if (in_ == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), in_);
    // Without the flush the line could stay in the stream's buffer while the caller waits for an
    // answer to it.
    std::fflush(in_);
}

bool ChildProcess::read_line(std::string* line, double timeout_s) {
    const double end = seconds_now() + timeout_s;
    char buf[8192];
    for (;;) {
        // The shell creates the file some time after the start, so a failed open is simply tried
        // again on the next pass.
        if (out_ == nullptr) out_ = std::fopen(out_path_.c_str(), "rb");
        const long at = out_ != nullptr ? std::ftell(out_) : 0;
        if (out_ != nullptr && std::fgets(buf, sizeof buf, out_) != nullptr) {
            // fgets may give part of a line, when the buffer is full or the program has written no
            // more yet. The part is kept in partial_, even past a time-out: "bestm" now and "ove
            // e2e4" later still come out as one line.
            partial_ += buf;
            if (!partial_.empty() && partial_.back() == '\n') {
                while (!partial_.empty() && (partial_.back() == '\n' || partial_.back() == '\r'))
                    partial_.pop_back();
                *line = partial_;
                partial_.clear();
                transcript_.push_back(*line);
                return true;
            }
            continue;
        }
        // Some C libraries keep the end of file once seen; a seek makes them read again.
        if (out_ != nullptr) std::fseek(out_, at, SEEK_SET);
        // The time is looked at after a read that found nothing, so a zero or negative timeout_s
        // still returns a line already complete in the file.
        if (seconds_now() >= end) return false;
        platform::sleep_ms(1);
    }
}

bool ChildProcess::wait_for(const std::string& prefix, double timeout_s, std::string* line) {
    // One deadline covers all the lines: each read gets what is left of it, so a program that
    // keeps printing other lines does not renew the wait.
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

double ChildProcess::ping(double timeout_s) {
    const double t0 = seconds_now();
    send("isready");
    // Lines that come before "readyok" are consumed here; a caller finds them in the transcript,
    // not through read_line.
    if (!wait_for("readyok", timeout_s)) return -1.0;
    return seconds_now() - t0;
}

int ChildProcess::finish() {
    if (in_ == nullptr) return -1;
    // Closing the pipe gives the program its end of input, then the call blocks until it has
    // ended, with no time-out.
    const int status = close_command(in_);
    in_ = nullptr;
    return status;
}

std::string clock_fault(const MoveClock& move, double margin_floor_s) {
    if (move.own_s >= 0.0 && move.own_s > move.clock_left_s + margin_floor_s)
        return "time loss by the program's own count: " + std::to_string(move.own_s) + " s with " +
               std::to_string(move.clock_left_s) + " s left and " + std::to_string(margin_floor_s) +
               " s of margin";
    constexpr double least_margin_s = 1.0;
    // The margin is the largest of latency, floor and one second. With 0.5 s left and a latency of
    // 2.0 s, a measured 2.4 s passes, being under 2.5 s.
    double margin = move.latency_s > margin_floor_s ? move.latency_s : margin_floor_s;
    if (margin < least_margin_s) margin = least_margin_s;
    if (move.wall_s > move.clock_left_s + margin)
        return "time loss: " + std::to_string(move.wall_s) + " s with " + std::to_string(move.clock_left_s) +
               " s left and " + std::to_string(margin) + " s of latency allowed";
    return {};
}

double clock_charge(const MoveClock& move) {
    if (move.own_s < 0.0) return move.wall_s;
    // With 0.55 s measured, 0.30 s counted and 0.10 s of latency, 0.25 s lies beyond the count;
    // 0.15 s of it is charged, 0.45 s in all.
    const double beyond = move.wall_s - move.own_s;
    if (beyond <= 0.0) return move.own_s;
    return move.own_s + (beyond < move.latency_s ? 0.0 : beyond - move.latency_s);
}

int last_info_time_ms(const std::vector<std::string>& transcript, std::size_t from) {
    int found = -1;
    for (std::size_t i = from; i < transcript.size(); ++i) {
        const std::string& l = transcript[i];
        if (l.rfind("info", 0) != 0) continue;
        // The space in front keeps a word such as "movetime" from matching; the six characters of
        // " time " are then skipped to reach the number.
        const std::size_t at = l.find(" time ");
        if (at == std::string::npos) continue;
        found = std::atoi(l.c_str() + at + 6);
    }
    return found;
}

}  // namespace platform::testing
