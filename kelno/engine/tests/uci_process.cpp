#include "kelno/engine/tests/uci_process.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/process.h"
#include "platform/threads.h"

namespace kelno::testing {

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
    return pclose(stream);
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

std::string kelno_executable_path() {
    char exe[1100];
    platform::executable_path(exe, sizeof exe);
    std::string folder = exe;
    folder = folder.substr(0, folder.find_last_of("/\\") + 1);
#ifdef _WIN32
    return native_separators(folder + "kelno.exe");
#else
    return folder + "kelno";
#endif
}

std::string scratch_path(const std::string& name) {
    std::string dir = ::testing::TempDir();
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return native_separators(dir + "kelno_e2e_" + std::to_string(platform::process_id()) + "_" + name);
}

UciProcess::UciProcess(const std::string& name, const std::string& arguments, bool merge_stderr)
    : out_path_(scratch_path(name + ".out")) {
    std::remove(out_path_.c_str());
    std::string command = kelno_executable_path();
    if (!arguments.empty()) command += " " + arguments;
    in_ = open_command(command + " > " + out_path_ + (merge_stderr ? " 2>&1" : ""));
}

UciProcess::~UciProcess() {
    if (in_ != nullptr) {
        send("quit");
        finish();
    }
    if (out_ != nullptr) std::fclose(out_);
    std::remove(out_path_.c_str());
}

void UciProcess::send(const std::string& line) {
    if (in_ == nullptr) return;
    std::fputs(line.c_str(), in_);
    std::fputc('\n', in_);
    std::fflush(in_);
}

bool UciProcess::read_line(std::string* line, double timeout_s) {
    const double end = seconds_now() + timeout_s;
    char buf[8192];
    for (;;) {
        if (out_ == nullptr) out_ = std::fopen(out_path_.c_str(), "rb");
        const long at = out_ != nullptr ? std::ftell(out_) : 0;
        if (out_ != nullptr && std::fgets(buf, sizeof buf, out_) != nullptr) {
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
        if (seconds_now() >= end) return false;
        platform::sleep_ms(1);
    }
}

bool UciProcess::wait_for(const std::string& prefix, double timeout_s, std::string* line) {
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

int UciProcess::finish() {
    if (in_ == nullptr) return -1;
    const int status = close_command(in_);
    in_ = nullptr;
    return status;
}

}  // namespace kelno::testing
