// The optional debug log: once started, every character that passes through standard
// input and standard output is also copied into a file, input lines prefixed ">> " and
// output lines "<< ".
#pragma once

#include <optional>
#include <streambuf>
#include <string>

namespace kelno {

// A stream buffer that joins a console stream to the log file. It keeps no buffer of its
// own: every character goes straight to the console's buffer and to the log's.
class Tie : public std::streambuf {
  public:
    Tie(std::streambuf* console, std::streambuf* log) : console_buf(console), log_buf(log) {}

    std::streambuf* console_buf;
    std::streambuf* log_buf;

    // Logs a line read from the console some other way, with its line end.
    void log_line(const std::string& line, const char* prefix);

  protected:
    int sync() override;
    int_type underflow() override;
    int_type uflow() override;
    int_type overflow(int_type c) override;

  private:
    int_type log(int_type c, const char* prefix);
};

// Stops any running log, then starts one into the named file unless the name is empty.
// A file that cannot be opened leaves the log stopped and gives the text "Unable to open
// debug log file " and the name; the engine goes on.
std::optional<std::string> start_debug_log(const std::string& file_name);

// Logs a line that the UCI loop's reader took from standard input itself (it reads the
// console's buffer, not std::cin), as an input line; nothing while no log runs. The log's
// start and stop and this line take the console lock, so they never meet.
void debug_log_input_line(const std::string& line);

}  // namespace kelno
