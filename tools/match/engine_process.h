// A UCI engine run as a child process: its standard input is a command stream we write to,
// its standard output goes to a file that we read as it grows. Only the C library's command
// streams are used, so it works the same on every host.
#pragma once

#include <cstdio>
#include <string>

namespace Kelno::Match {

// Seconds on a steady clock.
double seconds_now();

class EngineProcess {
  public:
    // Starts `command` with its output sent to `output_path` (replaced).
    EngineProcess(const std::string& command, const std::string& output_path);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return in_ != nullptr; }
    void send(const std::string& line);
    // The next output line without its line end, waiting up to timeout_s.
    bool read_line(std::string* line, double timeout_s);
    // Reads lines until one starts with prefix; false at the time-out.
    bool wait_for(const std::string& prefix, double timeout_s, std::string* line = nullptr);
    // Sends "quit", closes the input and waits for the program's end.
    void finish();

  private:
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::string out_path_;
    std::string partial_;
};

}  // namespace Kelno::Match
