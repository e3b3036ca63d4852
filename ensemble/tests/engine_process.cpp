#include "ensemble/tests/engine_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "ensemble/settings.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace brisel::ensemble::testing {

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

double seconds_now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

}  // namespace

std::string engine_path() {
    char exe[kPathRoom];
    platform::executable_path(exe, sizeof exe);
    char dir[kPathRoom];
    ens_folder_of(exe, dir, sizeof dir);  // .../ensemble/tests
    std::string folder = dir;
    folder = folder.substr(0, folder.rfind('/'));  // .../ensemble
#ifdef _WIN32
    std::string path = folder + "/brisel.exe";
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
#else
    return folder + "/brisel";
#endif
}

std::string scratch_path(const std::string& name) {
    std::string dir = ::testing::TempDir();
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    std::string path = dir + "brisel_e2e_" + std::to_string(platform::process_id()) + "_" + name;
#ifdef _WIN32
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

EngineProcess::EngineProcess(const std::string& name, const std::string& journal_path, const char* target)
    : out_path_(scratch_path(name + ".out")) {
    if (target != nullptr) platform::env_set("BRISEL_CIBLE", target);
    std::remove(out_path_.c_str());
    if (!journal_path.empty()) {
        std::remove(journal_path.c_str());
        platform::env_set("BRISEL_JOURNAL", journal_path.c_str());
    }
    in_ = open_command(engine_path() + " > " + out_path_);
}

EngineProcess::~EngineProcess() {
    if (in_ != nullptr) finish();
    if (out_ != nullptr) std::fclose(out_);
}

void EngineProcess::send(const std::string& line) {
    if (in_ == nullptr) return;
    std::fputs(line.c_str(), in_);
    std::fputc('\n', in_);
    std::fflush(in_);
}

bool EngineProcess::read_line(std::string* line, double timeout_s) {
    double end = seconds_now() + timeout_s;
    char buf[4096];
    for (;;) {
        if (out_ == nullptr) out_ = std::fopen(out_path_.c_str(), "rb");
        long at = out_ != nullptr ? std::ftell(out_) : 0;
        if (out_ != nullptr && std::fgets(buf, sizeof buf, out_) != nullptr) {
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
        if (seconds_now() >= end) return false;
        platform::sleep_ms(1);
    }
}

bool EngineProcess::wait_for(const std::string& prefix, double timeout_s, std::string* line) {
    double end = seconds_now() + timeout_s;
    std::string l;
    while (read_line(&l, end - seconds_now())) {
        if (l.rfind(prefix, 0) == 0) {
            if (line != nullptr) *line = l;
            return true;
        }
    }
    return false;
}

int EngineProcess::finish() {
    if (in_ == nullptr) return -1;
    int status = close_command(in_);
    in_ = nullptr;
    return status;
}

}  // namespace brisel::ensemble::testing
