// A scratch file name for one test, unique per test binary: the executable's own path
// goes into the name, so builds in other folders running at the same time never meet.
// A death test's child runs the test body again, so the name must not depend on the
// process id. The CTest entry's name (BRISEL_TEST_ENTRY) goes in too, so the quick and the
// slow half of one binary, which may run at the same time, never meet either.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace scratch {

inline std::string path(const std::string& name) {
    char exe[1100];
    platform::executable_path(exe, sizeof exe);
    unsigned long long hash = 1469598103934665603ULL;
    for (const char* c = exe; *c != '\0'; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ULL;
    char entry[200];
    if (platform::env_get("BRISEL_TEST_ENTRY", entry, sizeof entry) < 0) entry[0] = '\0';
    for (const char* c = entry; *c != '\0'; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ULL;
    std::ostringstream full;
    full << "brisel_" << std::hex << hash << "_" << name;
    return (std::filesystem::temp_directory_path() / full.str()).string();
}

inline std::vector<std::string> lines_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline void remove(const std::string& file) {
    std::error_code ignored;
    std::filesystem::remove_all(file, ignored);
}

}  // namespace scratch
