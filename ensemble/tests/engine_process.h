#pragma once
// The engine executable run as a child process for the end-to-end tests: its standard
// input is a stream the test writes to, its standard output goes to a file the test reads
// as it grows. Uses only the standard library's command streams, so it works the same
// natively and under wine.
#include <cstdio>
#include <string>

namespace brisel::ensemble::testing {

// The path of the engine executable beside the test binary's folder.
std::string engine_path();

// A fresh path in the test's scratch folder.
std::string scratch_path(const std::string& name);

class EngineProcess {
  public:
    // Starts the engine with BRISEL_JOURNAL set to journal_path (empty: left as it is) and
    // BRISEL_CIBLE set to target (null: left as it is).
    EngineProcess(const std::string& name, const std::string& journal_path, const char* target = nullptr);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return in_ != nullptr; }
    void send(const std::string& line);
    // The next output line (without its line end), waiting up to timeout_s.
    bool read_line(std::string* line, double timeout_s);
    // Reads lines until one begins with prefix; false at the time-out.
    bool wait_for(const std::string& prefix, double timeout_s, std::string* line = nullptr);
    // Closes the engine's input (an end of input when it still runs) and waits for its end.
    // Returns its exit status (0 for a clean end).
    int finish();

  private:
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::string out_path_;
    std::string partial_;
};

}  // namespace brisel::ensemble::testing
