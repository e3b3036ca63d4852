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

}  // namespace kelno
