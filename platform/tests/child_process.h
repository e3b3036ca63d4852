// A program run as a child process for the end-to-end tests of the executables: its
// standard input is a command stream the test writes to, its standard output goes to a
// file the test reads as it grows. Uses only the C library's command streams, so it works
// the same natively and under wine. Shared by the test trees of every executable and by
// the match tool, which plays engines on the same streams and judges their clocks alike.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace platform::testing {

// Seconds on a steady clock.
double seconds_now();

// The path of an executable relative to the test binary's own folder ("kelno",
// "../brisel"), with the system's ".exe" and separators on Windows.
std::string executable_beside_test(const std::string& relative);

// A fresh file path in the test's scratch folder: prefix, process id, name.
std::string scratch_path(const std::string& prefix, const std::string& name);

class ChildProcess {
  public:
    // Starts command (the program and its arguments, already quoted as needed); its output
    // goes to a scratch file named after name; with merge_stderr its error stream too.
    ChildProcess(const std::string& name, const std::string& command, bool merge_stderr = false);
    // The same with the output in a file of the caller's choice (replaced; removed at the end).
    struct OutputFile {
        std::string path;
    };
    ChildProcess(const std::string& command, const OutputFile& output, bool merge_stderr);
    // Sends "quit" and waits for the end when the program still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return in_ != nullptr; }
    // Writes one line and a newline, and flushes them.
    void send(const std::string& line);
    // Writes raw text as it is (for lines without their newline, or several at once).
    void send_raw(const std::string& text);
    // The next output line without its line end, waiting up to timeout_s.
    bool read_line(std::string* line, double timeout_s);
    // Reads lines until one starts with prefix; false at the time-out. Every line read is
    // kept in transcript().
    bool wait_for(const std::string& prefix, double timeout_s, std::string* line = nullptr);
    // The round trip of "isready" to "readyok" in seconds, or a negative value when none
    // came within timeout_s: the pipe and scheduling latency the program's answers carry.
    double ping(double timeout_s);
    // Closes the input (an end of input when the program still runs) and waits for its end;
    // returns the exit status.
    int finish();

    const std::vector<std::string>& transcript() const { return transcript_; }
    // Forgets the lines read so far, for a caller that talks to the program for long.
    void clear_transcript() { transcript_.clear(); }

  private:
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::string out_path_;
    std::string partial_;
    std::vector<std::string> transcript_;
};

// One move's time at a clock, judged as a tournament manager would on a loaded machine:
// the program's own count (the "time" of its last info line, in ms; negative when it gave
// none) may exceed what its clock had left by margin_floor_s at most, and the time the test
// measured only by the latency margin: the measured round trips, at least margin_floor_s,
// and never less than a second (a loaded machine delays single answers by that much; no
// wall-clock bound in a test is tighter). The program's own count is wall time too: a
// program the machine does not run for a while counts that while as used, so games on a
// shared machine grant it a margin_floor_s of a second; the clock is still charged the
// whole count (clock_charge), so a program that overruns its plan runs out all the same.
struct MoveClock {
    double clock_left_s = 0.0;  // the mover's clock when the "go" was sent
    double wall_s = 0.0;        // "go" sent to "bestmove" read, as the test measured it
    double own_s = -1.0;        // the program's own count, or negative
    double latency_s = 0.0;     // the largest round trip measured in the game so far
};

// Empty when the move kept to its clock, else the fault in words.
std::string clock_fault(const MoveClock& move, double margin_floor_s);

// The time the clock is charged: the program's own count plus what the test measured
// beyond it up to the latency (the rest is the machine's, not the program's); the
// measured time when the program gave no count.
double clock_charge(const MoveClock& move);

// The "time" value (ms) of the last line starting "info" that carries one, among the
// lines of transcript from index from on; -1 when none does.
int last_info_time_ms(const std::vector<std::string>& transcript, std::size_t from);

}  // namespace platform::testing
