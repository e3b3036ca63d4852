// A UCI engine run as a child process for the end-to-end tests: its standard input is a
// command stream the test writes to, its standard output goes to a file the test reads as
// it grows. Uses only the C library's command streams, so it works the same natively and
// under wine.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kelno::testing {

// The kelno executable beside the test binary.
std::string kelno_executable_path();

// A fresh file path in the test's scratch folder.
std::string scratch_path(const std::string& name);

// Seconds on a steady clock.
double seconds_now();

class UciProcess {
  public:
    // Starts the program with the arguments (already quoted as needed); with merge_stderr
    // its error stream goes to the same file.
    UciProcess(const std::string& name, const std::string& arguments = "", bool merge_stderr = false);
    ~UciProcess();
    UciProcess(const UciProcess&) = delete;
    UciProcess& operator=(const UciProcess&) = delete;

    bool started() const { return in_ != nullptr; }
    void send(const std::string& line);
    // The next output line without its line end, waiting up to timeout_s.
    bool read_line(std::string* line, double timeout_s);
    // Reads lines until one starts with prefix; false at the time-out. Every line read is
    // kept in transcript().
    bool wait_for(const std::string& prefix, double timeout_s, std::string* line = nullptr);
    // Closes the input (an end of input when the program still runs) and waits for its end;
    // returns the exit status.
    int finish();

    const std::vector<std::string>& transcript() const { return transcript_; }

  private:
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::string out_path_;
    std::string partial_;
    std::vector<std::string> transcript_;
};

}  // namespace kelno::testing
