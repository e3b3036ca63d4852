#pragma once
// The engine executable run as a child process for the end-to-end tests (the shared
// ChildProcess), with its journal and target set through the environment.
#include <string>

#include "platform/tests/child_process.h"

namespace brisel::ensemble::testing {

// The path of the engine executable beside the test binary's folder.
std::string engine_path();

// A fresh path in the test's scratch folder.
std::string scratch_path(const std::string& name);

class EngineProcess : public platform::testing::ChildProcess {
  public:
    // Starts the engine with BRISEL_JOURNAL set to journal_path (empty: left as it is) and
    // BRISEL_CIBLE set to target (null: left as it is).
    EngineProcess(const std::string& name, const std::string& journal_path, const char* target = nullptr);
};

}  // namespace brisel::ensemble::testing
