/*
 * Supplies path, file and white-space helpers that work on plain strings. Finding the program's
 * folder relies on the working directory whenever the path starts at ".".
 */
#include "kelno/engine/process_texts.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kelno {

namespace {

#if defined(_WIN32)
constexpr char platform_separator = '\\';
#else
constexpr char platform_separator = '/';
#endif

// A fixed ASCII set, so the result does not depend on the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string program_directory(const std::string& program_path) {
    // Both separators are searched on every platform, and the one found stays at the folder's end.
    const std::size_t last = program_path.find_last_of("\\/");
    std::string folder =
        last == std::string::npos ? std::string(".") + platform_separator : program_path.substr(0, last + 1);
    // Only the dot is replaced: with "/" as separator, "./bin/kelno" gives "./bin/", then the
    // working directory plus "/bin/". A folder such as "../" stays relative.
    if (folder.size() >= 2 && folder[0] == '.' && folder[1] == platform_separator)
        folder = working_directory() + folder.substr(1);
    return folder;
}

std::string working_directory() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    if (error) return {};
    return path.string();
}

std::uint64_t text_to_size(const std::string& text) { return std::stoull(text); }

std::optional<std::string> read_file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void remove_whitespace(std::string& text) { std::erase_if(text, is_space); }

bool is_all_whitespace(const std::string& text) {
    for (char c : text)
        if (!is_space(c)) return false;
    return true;
}

}  // namespace kelno
