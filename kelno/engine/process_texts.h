// Small process services: the program and working directories, the cache prefetch hint and
// a few text helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelno {

// The folder of the program path, ending with its separator; a bare file name (or a path
// starting with "." and the platform separator) resolves against the working directory.
std::string program_directory(const std::string& program_path);

// The current directory, or an empty text when it cannot be read.
std::string working_directory();

// Standard decimal text to unsigned 64-bit; raises std::invalid_argument or
// std::out_of_range like std::stoull.
std::uint64_t text_to_size(const std::string& text);

// The whole file in binary mode, or nothing when it cannot be opened.
std::optional<std::string> read_file_text(const std::string& path);

// Removes every white-space character in place.
void remove_whitespace(std::string& text);

// True when every character is white space (so also for an empty text).
bool is_all_whitespace(const std::string& text);

// Asks the processor to bring the cache line holding the address into all cache levels.
inline void prefetch_line(const void* address) { __builtin_prefetch(address, 0, 3); }

}  // namespace kelno
