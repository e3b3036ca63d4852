// The kelno executable run as a child process for the end-to-end tests (the shared
// ChildProcess).
#pragma once

#include <string>

#include "platform/tests/child_process.h"

namespace kelno::testing {

using platform::testing::seconds_now;

// The kelno executable beside the test binary.
std::string kelno_executable_path();

// A fresh file path in the test's scratch folder.
std::string scratch_path(const std::string& name);

class UciProcess : public platform::testing::ChildProcess {
  public:
    // Starts the program with the arguments (already quoted as needed); with merge_stderr
    // its error stream goes to the same file.
    UciProcess(const std::string& name, const std::string& arguments = "", bool merge_stderr = false)
        : ChildProcess(name, kelno_executable_path() + (arguments.empty() ? "" : " " + arguments),
                       merge_stderr) {}
};

}  // namespace kelno::testing
